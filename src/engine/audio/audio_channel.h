#pragma once

#include <memory>
#include <span>

#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine {

struct AudioVoice;
class AudioMixer;
class SpectrumAnalyzer;

// A sound source on a node: one clip, its position and settings, plus overlapping one-shots.
// Changes take effect at once for the main thread (a time just set reads back) and reach the
// listener with the device's next buffer. Times are seconds into the clip. Main thread only.
class AudioChannel final : public Component {
public:
    LUMO_COMPONENT(AudioChannel)

    AudioChannel();
    ~AudioChannel() override;

    // Starts the clip when the channel wakes, if one is assigned by then.
    bool playOnAwake = true;

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnDisable() override;

    // Assigning a clip stops the channel and rewinds it.
    void SetClip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // The clip's length in seconds; 0 without a clip.
    float clipLength() const { return clip_ ? clip_->length() : 0.0f; }

    bool loop() const;
    void SetLoop(bool loop);
    // The playback position the listener hears, interpolated between device buffers.
    float time() const;
    // Kept within the clip; ignored without a clip.
    void SetTime(float seconds);
    // Playback speed and direction, within -3 … 3; a negative pitch plays backwards.
    float pitch() const;
    void SetPitch(float pitch);
    // Within 0 … 1.
    float volume() const;
    void SetVolume(float volume);
    bool mute() const;
    void SetMute(bool mute);

    // Continues a paused channel; restarts a playing one from the start (or from a time set
    // since it started); starts a stopped one from its current time.
    void Play();
    void PlayDelayed(float seconds);
    // Plays `clip` once over whatever the channel plays, with the channel's pitch, volume and
    // mute, scaled by volumeScale. Up to eight overlap; a ninth replaces the oldest.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    void Pause();
    void UnPause();
    // Stops the clip and every one-shot and rewinds to 0.
    void Stop();
    // Playing (a delayed start counts) or sounding a one-shot, and not paused.
    bool isPlaying() const;
    // The listener has begun to hear the clip since the last Play / PlayDelayed: false during a
    // delay and until the device has taken its first frames.
    bool hasStartedPlaying() const;

    // Spectrum of the channel's recent output on one side (0 left, 1 right), one value per bin;
    // samples.size() is a power of two from 64 to 8192. See SpectrumAnalyzer.
    void GetSpectrumData(std::span<float> samples, int channel) const;

private:
    void StartPlay(std::int64_t delayFrames);

    std::shared_ptr<AudioMixer> mixer_;
    AudioVoice* voice_;
    std::shared_ptr<AudioClip> clip_;
    bool timeSetSincePlay_ = false;
    mutable std::unique_ptr<SpectrumAnalyzer> analyzer_;
    mutable std::vector<float> spectrumInput_;
};

}  // namespace engine
