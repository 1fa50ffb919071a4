#pragma once

#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/async/task.h"
#include "engine/physics/wind_zone.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_event_data.h"
#include "framework/core/mono_pool.h"
#include "framework/core/singleton.h"
#include "framework/ui/pointer_handle_event.h"
#include "shared/music_json.h"
#include "shared/run_music.h"
#include "shared/run_state.h"

namespace engine {
class AudioClip;
}

namespace lumo {

class BarrierCtr;
class CameraCtr;
class ElseCtr;
class GameUiCtr;
class Player;
class PlayerAimCtr;
class RoadCtr;
class SceneCtr;
class TempoCtr;

// Runs one play of one song in the game scene: splits the chart into its tracks, has the run set
// up, waits for the first touch, keeps the run clock in step with the music, turns drags into
// steering and counts score and combo. The road, tiles, runner, camera, HUD and screens are driven
// from here once they are part of the scene; a scene without them simply skips their steps. They
// see the run only through RunState, which it hands them at set-up.
class GameController final : public framework::MonoSingleton<GameController>, public RunState {
public:
    LUMO_COMPONENT(GameController)

    // The controller itself (the component singleton), not the run on screen it stands for.
    using framework::MonoSingleton<GameController>::Instance;
    using framework::MonoSingleton<GameController>::HasInstance;
    using framework::MonoSingleton<GameController>::SetInstance;

    // Fields, in the order the rest of the game knows them.
    std::shared_ptr<engine::AudioClip> MusicClip;
    std::string JsonFile;  // address of a chart text asset set by the scene; empty: the global chart
    engine::Weak<engine::Node> Game2D;
    engine::Weak<engine::Node> Game3D;
    engine::Weak<engine::Node> Road;
    engine::Weak<engine::Node> Scene;
    engine::Weak<lumo::CameraCtr> CameraCtr;
    engine::Weak<lumo::RoadCtr> RoadCtr;
    engine::Weak<lumo::ElseCtr> ElseCtr;
    engine::Weak<lumo::BarrierCtr> BarrierCtr;
    float MusicCurrentTime = 0.0f;
    float MusicDurationTime = 0.0f;
    int Score = 0;
    int AllScore = 0;
    int CrashTempoNum = 0;
    bool GameFinish = false;
    std::string LockMusicId;
    std::shared_ptr<MusicPointList> RoadPointList;
    engine::Weak<engine::Node> PlayerTransform;
    engine::Weak<lumo::Player> PlayerPlayer;
    float PlayerSpeed = 100.0f;
    bool GameStartFlag = false;
    bool ShowBarrier = false;
    bool IsRePlay = false;

    void Fields(engine::FieldVisitor& v) override {
        v.Field("JsonFile", JsonFile);
        v.Field("PlayerSpeed", PlayerSpeed);
    }

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Called by the tiles, the runner, the HUD and the screens.
    void ShowScore(int score) override;
    void SetCombo(int num) override;
    void GameWin() override;
    void ShowSettlement() override;
    void ShowRevivalPanel() override;
    void ShowSettingPanel() override;
    void PauseGame();
    void ResumeGame() override;
    void GameRevival() override;
    void GameRePlay() override;
    void AllowTouch();
    void ForbidTouch();
    void SetWindDir(const glm::quat& rotate) override;
    void SetWindSpeed(float speed);

    // The run as its parts see it.
    float songTime() const override { return MusicCurrentTime; }
    float drawnTime() const override { return _drawnTime; }
    float runLength() const override { return MusicDurationTime; }
    bool running() const override { return GameStartFlag; }
    engine::Node* runner() const override { return PlayerTransform.get(); }
    float playerSpeed() const override { return PlayerSpeed; }
    bool isReplay() const override { return IsRePlay; }
    int score() const override { return Score; }
    int allScore() const override { return AllScore; }
    bool showBarrier() const override { return ShowBarrier; }
    void SetShowBarrier(bool show) override { ShowBarrier = show; }
    void SetRunLength(float seconds) override { MusicDurationTime = seconds; }
    void AddAllScore(int score) override { AllScore += score; }
    void CrashTempo(int tempoNumber) override { CrashTempoNum = tempoNumber; }
    void StopForCrash() override;
    bool finished() const override { return GameFinish; }
    const std::string& lockMusicId() const override { return LockMusicId; }

    // Steering divisor for a drag of `dx` pixels: large for slow drags, smaller for fast ones, and
    // lowered by a higher sensitivity (-1 ... 1). Stays within 10 ... 60.
    static float OffsetNum(float dx, float sensitivity);
    float GetOffsetNum(float dx) const;
    // The drag in pixels that moves the steering target by `steer`: the inverse of
    // dx / OffsetNum(dx, sensitivity), for anything that steers the way a finger does.
    static float DragFor(float steer, float sensitivity);

    // The music channel the run follows: the one set (RunMusic::SetInstance), else the
    // controller's own silent channel, which keeps song time without sound.
    RunMusic& music();

    int comboNum() const { return _comboNum; }
    // This run's tallies (since the last set-up): the longest combo, tiles met and missed.
    int maxCombo() const { return _maxCombo; }
    int tilesMet() const { return _tilesMet; }
    int tilesMissed() const { return _tilesMissed; }
    bool allowTouch() const { return _allowTouch; }
    bool gameRevivalFlag() const { return _gameRevivalFlag; }
    bool gamePauseFlag() const { return _gamePauseFlag; }
    const std::shared_ptr<MusicPointList>& scenePointList() const { return _scenePointList; }
    const std::shared_ptr<MusicPointList>& tempoPointList() const { return _tempoPointList; }
    const std::shared_ptr<MusicPointList>& actionPointList() const { return _actionPointList; }
    const std::shared_ptr<MusicPointList>& elsePointList() const { return _elsePointList; }
    framework::MonoPool* gameScorePool() const { return _gameScorePool.get(); }
    lumo::SceneCtr* sceneCtr() const;
    lumo::TempoCtr* tempoCtr() const;
    lumo::GameUiCtr* gameUiCtr() const;

protected:
    // Made on demand (Instance, CreateInstance): it is the run Current() answers.
    void Init() override;

private:
    void CreatePool();
    void Define();
    void SetTouchListen();
    void GameInit();
    void DataProcess();
    void DataInit();
    void PlayerInit();
    void MarkPlayed();
    void CompleteSetUp();
    // Picks the song the results screen will offer and fetches its audio ahead of time.
    static engine::Task<void> PrepareLockMusic(engine::Weak<GameController> self);
    void StartStep();
    void TouchStart(const engine::ui::PointerEventData& data);
    void TouchEnd(const engine::ui::PointerEventData& data);
    void TouchMove(const engine::ui::PointerEventData& data);
    bool PlayerIsJumping() const;
    // The frame's drawn clock, once the fixed steps of the frame have run.
    void UpdateDrawnTime();

    engine::Weak<engine::WindZone> _magicWind;
    engine::Weak<lumo::SceneCtr> _sceneCtr;
    engine::Weak<lumo::TempoCtr> _tempoCtr;
    engine::Weak<lumo::GameUiCtr> _gameUiCtr;
    engine::Weak<framework::MonoPool> _gameScorePool;
    engine::Weak<lumo::PlayerAimCtr> _playerPlayerAimCtr;
    std::shared_ptr<MusicPointList> _scenePointList, _tempoPointList, _elsePointList, _actionPointList;
    std::shared_ptr<const MusicJson> _sceneChart;  // the scene's own chart, kept alive with the run
    engine::Weak<engine::Node> _touchArea;
    engine::Weak<engine::ui::Image> _touchImage;
    engine::Weak<framework::PointerHandleEvent> _pointerHandleEvent;
    int _comboNum = 0;
    int _maxCombo = 0;
    int _tilesMet = 0;
    int _tilesMissed = 0;
    bool _allowTouch = false;
    bool _gameRevivalFlag = false;
    bool _gamePauseFlag = false;
    float _drawnTime = 0.0f;
    // The player's audio offset in seconds (the profile's audioOffsetMs): the clock follows the
    // music this much behind its channel time, as the sound reaches the player that much later.
    float _audioOffset = 0.0f;

    SilentRunMusic _silentMusic;
};

}  // namespace lumo
