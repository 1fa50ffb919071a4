#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/object.h"

namespace engine {
class Node;
}

namespace lumo {

class RunHandle;

// The run clock, read-only: where the song is and whether the runner is running.
class RunClock {
public:
    // Song seconds the run has reached (the run controller's MusicCurrentTime).
    virtual float songTime() const = 0;
    // The song time the frame is drawn at: the music's time at the frame, held within two fixed
    // steps of songTime(), which moves on fixed steps only. For what is drawn, never for what the
    // run decides (that stays on songTime(), step by step).
    virtual float drawnTime() const { return songTime(); }
    // The run's length in song seconds, the start of the last road event (MusicDurationTime).
    virtual float runLength() const = 0;
    // After the first touch and not paused, crashed or finished (GameStartFlag).
    virtual bool running() const = 0;

protected:
    ~RunClock() = default;
};

// What the road, tiles, runner, camera, HUD and the screens over a run read of it and report to
// it. The run controller implements it and hands it to the parts of its scene when it sets the run
// up; the screens, which outlive a scene, ask for the run on screen with Instance().
class RunState : public RunClock {
public:
    // The runner's node (PlayerTransform); null before the runner is made.
    virtual engine::Node* runner() const = 0;
    // Road units per second of song time.
    virtual float playerSpeed() const = 0;
    // The run is a replay of the song just played (its road is kept).
    virtual bool isReplay() const = 0;
    virtual int score() const = 0;
    virtual int allScore() const = 0;
    // Barriers stand on tiles from the scenery's first barrier stretch on.
    virtual bool showBarrier() const = 0;
    virtual void SetShowBarrier(bool show) = 0;

    // Reports from the parts.
    // A tile paid `score` points.
    virtual void ShowScore(int score) = 0;
    // > 0: a tile met, raising the combo; otherwise a tile missed, ending it.
    virtual void SetCombo(int num) = 0;
    // The road is laid out: the run lasts `seconds` of song time.
    virtual void SetRunLength(float seconds) = 0;
    // Tiles were placed that pay at most `score` more (the run's AllScore).
    virtual void AddAllScore(int score) = 0;
    // The runner reached the end of the road.
    virtual void GameWin() = 0;
    // The runner hit the barrier on tile number `tempoNumber`.
    virtual void CrashTempo(int tempoNumber) = 0;
    // The runner fell: touch off, the clock stopped, the music paused.
    virtual void StopForCrash() = 0;
    virtual void SetWindDir(const glm::quat& rotate) = 0;

    // What the runner and the screens ask of the run.
    virtual void ShowRevivalPanel() = 0;
    virtual void ShowSettingPanel() = 0;
    virtual void ShowSettlement() = 0;
    virtual void GameRevival() = 0;
    virtual void GameRePlay() = 0;
    virtual void ResumeGame() = 0;
    // The run finished (the runner reached the end, not a give-up after a crash).
    virtual bool finished() const = 0;
    // The locked song the results screen offers; empty when there is none.
    virtual const std::string& lockMusicId() const = 0;

    // Whether a game scene's run is on screen; Instance() is that run, and throws
    // std::logic_error when there is none.
    static bool HasInstance();
    static RunState& Instance();
    // Makes `run` the one Instance() answers; it stays so until its controller is gone, or until
    // the owner of the services that was current then ends.
    static void SetInstance(RunHandle run);

protected:
    ~RunState() = default;
};

// A reference to a run that reads as absent once its controller is gone.
class RunHandle {
public:
    RunHandle() = default;
    RunHandle(std::nullptr_t) {}  // NOLINT: implicit like a pointer
    // `run` is a scene object that implements RunState (the run controller).
    template <class T>
    RunHandle(T* run) : life_(run ? run->lifetime() : nullptr), run_(run) {}  // NOLINT: implicit like a pointer

    RunState* get() const { return life_ && life_->target ? run_ : nullptr; }
    RunState* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::shared_ptr<engine::Lifetime> life_;
    RunState* run_ = nullptr;
};

}  // namespace lumo
