#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/playback_clock.h"

namespace engine {

// The playback state of one channel, shared by the main thread and the mixer; every field is
// guarded by the mixer's lock. Positions are in clip frames.
struct AudioVoice {
    static constexpr int kOneShots = 8;
    static constexpr int kSnapshots = 16;
    static constexpr int kRingFrames = 16384;  // the last output, for spectra of up to 8192 bins

    struct OneShot {
        std::shared_ptr<AudioClip> clip;  // released on the main thread only
        double pos = 0.0;
        float volume = 1.0f;
        bool active = false;
    };
    // What one rendered block did to the voice, so that its time can be read at any output frame
    // the listener hears, which trails the rendered output by the device's latency.
    struct Snapshot {
        std::int64_t frameStart = 0;
        int frames = 0;
        int startOffset = 0;  // frames of the block before the voice moved (a delayed start)
        int endOffset = -1;   // where a clip without loop ran out, or -1
        double posStart = 0.0;
        double step = 0.0;    // clip frames per output frame while moving
        std::uint32_t gen = 0;
        bool loop = false;
        double length = 0.0;
        double At(double heardFrame) const;
    };

    const AudioClip* clip = nullptr;  // kept alive by the channel
    bool loop = false;
    bool mute = false;
    float pitch = 1.0f;
    float volume = 1.0f;
    bool playing = false;
    bool paused = false;
    double pos = 0.0;
    std::int64_t delay = 0;  // output frames before a delayed play starts
    // Bumped by the main thread when it moves the position (set time, play, stop); until the
    // listener hears a block rendered after that, the time reads `anchor`.
    std::uint32_t gen = 0;
    double anchor = 0.0;
    bool started = false;         // rendered at least one frame since the last play
    std::int64_t startFrame = 0;  // output frame where that was
    std::array<OneShot, kOneShots> shots;
    std::vector<float> ring = std::vector<float>(2 * kRingFrames, 0.0f);
    std::int64_t ringWritten = 0;
    // Silent frames written to the ring since it last sounded: once a whole ring's worth, the
    // ring is all zeros and a silent block need not write them again.
    std::int64_t ringSilent = kRingFrames;
    std::array<Snapshot, kSnapshots> snaps;
    int snapCount = 0;
    int snapNext = 0;

    void MoveTo(double newPos) {
        pos = newPos;
        anchor = newPos;
        ++gen;
    }
};

// Mixes every channel into the device's buffers. The main thread changes voices and the device
// renders them under one short lock; rendering never allocates, and never waits for a decoder
// when it runs on the device's thread.
//
// The process's mixer is a service: made on first use, ended by the owner of the services. The
// channels made while it stood share it, so one that outlives it (a template kept by a store that
// ends later) still finds its voice; its device is closed when it ends.
class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    static constexpr int kBlock = 1024;

    // Its device is a null device on the engine's clock until one is set.
    static AudioMixer& Instance();
    static bool HasInstance();
    // Instance().Build() makes sure the service exists now.
    void Build() {}
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Installs the output (the old one is closed first); null restores the default null device.
    void SetDevice(std::unique_ptr<AudioDevice> device);
    AudioDevice& device();

    // For devices: the next `frames` stereo frames of output.
    // Main thread (may wait for a streamed clip's decoder); out may be null: only the rings.
    void Render(float* out, int frames);
    void RenderFromDevice(float* out, int frames, double latencySeconds);  // device thread
    // Moves every channel on by `frames` without producing sound (output nobody hears).
    void Skip(std::int64_t frames);

    float masterVolume() const;
    void SetMasterVolume(float volume);
    std::int64_t renderedFrames() const;

    // For channels.
    AudioVoice* AddVoice(std::unique_ptr<AudioVoice> voice);
    std::unique_ptr<AudioVoice> RemoveVoice(AudioVoice* voice);
    // Runs f under the lock after bringing the device up to the present.
    template <class F>
    decltype(auto) Update(F&& f) {
        device().Pump();
        std::lock_guard lock(mutex_);
        return f();
    }
    // Only inside Update.
    double HeardFrameLocked();
    // Output handed to a device thread is heard later than it was rendered (the channels' own
    // positions run ahead of what the listener hears).
    bool HeardLagsRenderedLocked() const { return threaded_; }
    double VoiceFramesLocked(const AudioVoice& v);
    bool VoiceStartedLocked(const AudioVoice& v);

private:
    void MixLocked(float* out, int frames, bool produce, bool mayBlock);
    void MixBlockLocked(float* out, int n, bool produce, bool mayBlock);
    int RenderClip(const AudioClip& clip, double& pos, double step, bool loop, int i, int n, float gain,
                   bool produce, bool mayBlock);
    void Interpolate(const AudioClip& clip, double pos, double step, int m, float* dst, float gain, bool mayBlock);

    mutable std::mutex mutex_;
    std::unique_ptr<AudioDevice> device_;
    bool threaded_ = false;
    PlaybackClock clock_;
    bool paceTold_ = false;  // the device's measured pace has been logged
    std::vector<AudioVoice*> voices_;
    std::int64_t rendered_ = 0;
    float master_ = 1.0f;
    std::vector<float> acc_;
    std::vector<float> chan_;
    // Whether the voice being mixed has sounded in this block: a silent one (stopped, paused,
    // muted, waiting out its delay) adds nothing and leaves silence in its ring, without the
    // per-frame work. chan_ is cleared at its first sound.
    bool chanSounded_ = false;
    int blockFrames_ = 0;
    std::vector<float> src_;
};

}  // namespace engine
