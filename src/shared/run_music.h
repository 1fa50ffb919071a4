#pragma once

#include <functional>
#include <memory>

namespace engine {
class AudioClip;
}

namespace lumo {

// What the run controller asks of the music channel. The audio manager supplies the real one;
// until a channel is attached, runs use SilentRunMusic, which keeps song time without sound.
class RunMusic {
public:
    virtual ~RunMusic() = default;
    // Plays `clip` from `startTime`; `onPlaying` runs on the first frame the channel plays.
    virtual void PlayMusic(std::shared_ptr<engine::AudioClip> clip, bool loop, float startTime,
                           std::function<void()> onPlaying, bool autoClear) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // Playback time in seconds; 0 before the first play.
    virtual float Time() const = 0;

    // The channel runs follow: the audio manager sets itself as it comes up (a test may set its
    // own). It is forgotten when the owner of the services that was current then ends.
    static void SetInstance(RunMusic* music);
    // Forgets `music` if it is the instance (its owner is going away).
    static void ForgetInstance(const RunMusic* music);
    // Whether a channel is set; Instance() throws std::logic_error when none is.
    static bool HasInstance() { return instance_ != nullptr; }
    static RunMusic& Instance();

private:
    static inline RunMusic* instance_ = nullptr;
};

// A music channel without sound: its time advances with the engine's frame clock while it plays,
// and a play request reports "playing" on the next frame, as a real device does after its first
// buffer. Used headless until an audio channel is attached.
class SilentRunMusic final : public RunMusic {
public:
    void PlayMusic(std::shared_ptr<engine::AudioClip> clip, bool loop, float startTime,
                   std::function<void()> onPlaying, bool autoClear) override;
    void Pause() override { paused_ = true; }
    void Resume() override { paused_ = false; }
    void Stop() override;
    bool IsPlaying() const override { return playing_ && !paused_; }
    float Time() const override { return time_; }
    // Called once per frame by whoever owns the channel.
    void Advance(float seconds);

private:
    bool playing_ = false;
    bool paused_ = false;
    bool started_ = false;  // the first playing frame has been reported
    float time_ = 0.0f;
    std::function<void()> onPlaying_;
};

}  // namespace lumo
