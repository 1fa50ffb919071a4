#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/render/particle_emitter.h"
#include "engine/scene/engine.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "framework/core/expand_behaviour.h"
#include "player/player_aim_ctr.h"
#include "shared/run_state.h"
#include "shared/tile_rider.h"
#include "track/barrier_runner.h"
#include "track/scenery_runner.h"

namespace lumo {

class CameraCtr;
class RoadCtr;
struct MusicPoint;

// The runner. Its place along the road is read from the road at the run clock every fixed step,
// never integrated from a speed, so it cannot drift out of step with the music; only the
// sideways offset (node "PlayerX") and the height above the road ("PlayerY") are its own state.
// Sits on the runner template's root beside the action controller.
class Player final : public framework::ExpandBehaviour,
                     public TileRider,
                     public BarrierRunner,
                     public SceneryRunner,
                     public IPlayerAimHost,
                     public engine::DrawnPose {
public:
    LUMO_COMPONENT(Player)

    // The steering target stays within this of the road's centre line.
    static constexpr float kMaxPosX = 7.5f;
    // Each fixed step the sideways offset moves this share of the way to the steering target.
    static constexpr float kSteerShare = 0.1f;
    // Within this of the steering target the sideways offset snaps onto it.
    static constexpr float kSnap = 0.02f;
    // A sideways move of at least this in one step plays a turn action.
    static constexpr float kTurnStep = 0.5f;
    // The crash sequence: the body blinks twice, then the revival offer.
    static constexpr float kRevivalDelay = 1.7f;
    // The runner's children besides its own: the score labels riding with it (each 0.6 s), with
    // room to spare, so a dense stretch does not grow the list mid-run.
    static constexpr std::size_t kChildRoom = 48;

    engine::Weak<lumo::CameraCtr> CameraCtr;
    engine::Weak<engine::Node> Model;
    engine::Weak<engine::Node> PlayerX;
    float TargetPosX = 0.0f;
    float RevivalLocalPosX = 0.0f;
    bool IsJumping = false;

    // Creation: finds the runner's nodes, makes the contact body and the effects.
    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // While a frame is drawn the runner and the camera stand where the drawn clock puts them on
    // the road (the frame's own time, between fixed steps), then go back to the fixed step's place.
    void ShowDrawn() override;
    void RestoreSimulated() override;

    // Run set-up: takes the run, its road and camera (may be null), resets the walk, applies the
    // skin. Throws std::logic_error without a run.
    void Init(RunHandle run, RoadCtr* road, lumo::CameraCtr* camera);
    void StartGame();
    // `delta` is the drag already divided by the steering divisor.
    void TouchMove(float delta);
    void SetActionTime(float time) override;
    void SetPlayerFlashPosX(float posX) override;
    float LocalPosX() const override;
    void GameRevival(float posX);
    void GamePause();
    // Places a pooled score text above the runner and starts it.
    void ShowScore(int score, engine::Node* gameScoreTransform);
    void CrashBarrier() override;
    void SetWingActive(bool active) override;
    void SetRole_SkatingParticle(bool active) override;
    void ShowVfx_RefParticle(bool active) override;
    void ShowScene_TraParticle(bool active) override;

    // Read-outs for the camera, the HUD and tests.
    engine::Node* playerY() const { return _playerY.get(); }
    engine::Node* wing() const { return _wing.get(); }
    engine::Node* stunnedCirclingStars() const { return _stunnedCirclingStars.get(); }
    engine::Node* bodyTransform() const { return _bodyTransform.get(); }
    engine::ParticleEmitter* sceneTraParticle() const { return _sceneTraParticle.get(); }
    engine::ParticleEmitter* vfxRefParticle() const { return _vfx_RefParticle.get(); }
    bool roadEndFlag() const { return _roadEndFlag; }
    std::int32_t statusCheckNum() const { return _statusCheckNum; }
    std::int32_t jumpTimes() const { return _jumpTimes; }
    std::int32_t endRoadNum() const { return _endRoadNum; }
    // Whether the body's meshes are drawn (hidden while blinking after a crash).
    bool playerActive() const { return _playerActive; }

private:
    void CheckPlayerMoveStatus();
    void PlayerMove();
    void PlayerMoveEndRoad();
    void MovePosX();
    // One road event of the walk; true when the walk moves on past it.
    bool WalkEvent(const MusicPoint& ev, float t);
    bool WalkJump(const MusicPoint& ev, float t);
    void SetSkin();
    void SetPlayerActive(bool active);
    engine::ParticleEmitter* MakeEffect(std::string_view fab, engine::Node* parent, engine::Weak<engine::Node>& node);
    void ApplyEffect(engine::Node* node, engine::ParticleEmitter* effect, bool& flag, bool active);

    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    bool _drawnShown = false;
    Pose _simulatedRoot, _simulatedCamera;

    RunHandle _run;
    engine::Weak<lumo::RoadCtr> _roadCtr;
    engine::Weak<engine::Node> _playerY;
    engine::Weak<lumo::PlayerAimCtr> _playerAimCtr;
    engine::Weak<engine::ParticleEmitter> _downParticleSystem;
    engine::Weak<engine::ParticleEmitter> _roleSkating;
    engine::Weak<engine::ParticleEmitter> _sceneTraParticle;
    engine::Weak<engine::ParticleEmitter> _vfx_RefParticle;
    engine::Weak<engine::Node> _downNode, _skatingNode, _trailNode, _sceneTraNode, _vfxRefNode;
    bool _roadEndFlag = false;
    bool _sceneTraParticleFlag = false;
    bool _vfxParticleFlag = false;
    std::int32_t _statusCheckNum = 0;
    std::int32_t _jumpTimes = 0;
    std::int32_t _endRoadNum = 0;
    engine::Weak<engine::Node> _bodyTransform, _hairTransform, _headTransform;
    engine::Weak<engine::Node> _stunnedCirclingStars;
    engine::Weak<engine::Node> _chestM;
    engine::Weak<engine::Node> _wing;
    bool _playerActive = true;
    engine::tween::Sequence _crashSequence;
};

}  // namespace lumo
