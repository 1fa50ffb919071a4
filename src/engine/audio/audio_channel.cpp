/*
 * Controls one mixer voice, which plays a main clip and a set of overlapping one-shots. The voice
 * is shared with the mixer, so its state is read and changed inside mixer_->Update, which acts as
 * the lock. The voice holds the main clip as a raw pointer, and clip_ keeps that clip alive. Clips
 * being replaced are moved to locals and released after Update returns. SetTime and StartPlay also
 * work together through timeSetSincePlay_, which decides whether a new play restarts or keeps the
 * chosen position.
 */
#include "engine/audio/audio_channel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/spectrum_analyzer.h"
#include "engine/scene/fields.h"

namespace engine {

// The shared pointer keeps the mixer alive as long as the channel, so the destructor can still
// remove the voice. voice_ is initialised from mixer_, so mixer_ must be declared first in the
// class.
AudioChannel::AudioChannel()
    : mixer_(AudioMixer::Instance().shared_from_this()), voice_(mixer_->AddVoice(std::make_unique<AudioVoice>())) {}

AudioChannel::~AudioChannel() { mixer_->RemoveVoice(voice_); }

// Copies the values out, offers them to the visitor and stores them through the setters. Values
// read from a file therefore get the same checks as values set in code: a pitch of 5 ends up as 3.
void AudioChannel::Fields(FieldVisitor& v) {
    v.Field("playOnAwake", playOnAwake);
    bool loopValue = loop();
    float volumeValue = volume(), pitchValue = pitch();
    bool muteValue = mute();
    v.Field("loop", loopValue);
    v.Field("volume", volumeValue);
    v.Field("pitch", pitchValue);
    v.Field("mute", muteValue);
    SetLoop(loopValue);
    SetVolume(volumeValue);
    SetPitch(pitchValue);
    SetMute(muteValue);
}

// Without a clip nothing starts, and a later SetClip does not start it either.
void AudioChannel::Awake() {
    if (playOnAwake && clip_) Play();
}

// A channel that is switched off falls silent, as its node would.
void AudioChannel::OnDisable() { Stop(); }

// Stops and rewinds the main clip. One-shots hold their own clips and are not touched.
void AudioChannel::SetClip(std::shared_ptr<AudioClip> clip) {
    std::shared_ptr<AudioClip> old = std::move(clip_);
    clip_ = std::move(clip);
    mixer_->Update([&] {
        AudioVoice& v = *voice_;
        v.clip = clip_.get();
        v.playing = v.paused = v.started = false;
        v.delay = 0;
        v.MoveTo(0.0);
    });
    timeSetSincePlay_ = false;
    // `old` goes here, on the main thread, after the mixer has let go of it.
}

bool AudioChannel::loop() const {
    return mixer_->Update([&] { return voice_->loop; });
}
void AudioChannel::SetLoop(bool loop) {
    mixer_->Update([&] { voice_->loop = loop; });
}

float AudioChannel::time() const {
    return mixer_->Update([&] { return static_cast<float>(mixer_->VoiceFramesLocked(*voice_) / kAudioSampleRate); });
}

void AudioChannel::SetTime(float seconds) {
    if (!clip_) return;
    // The end position itself is allowed; a stopped channel with forward pitch that is played from
    // there starts over at 0.
    const double frames = std::clamp(static_cast<double>(seconds) * kAudioSampleRate, 0.0,
                                     static_cast<double>(clip_->frames()));
    mixer_->Update([&] { voice_->MoveTo(frames); });
    // Makes the next StartPlay keep this position even if the channel is already playing.
    timeSetSincePlay_ = true;
}

float AudioChannel::pitch() const {
    return mixer_->Update([&] { return voice_->pitch; });
}
void AudioChannel::SetPitch(float pitch) {
    // std::clamp would let NaN through, so it is refused before it can reach the voice.
    if (!std::isfinite(pitch)) throw std::invalid_argument("audio channel pitch must be a finite number");
    mixer_->Update([&] { voice_->pitch = std::clamp(pitch, -3.0f, 3.0f); });
}

float AudioChannel::volume() const {
    return mixer_->Update([&] { return voice_->volume; });
}
void AudioChannel::SetVolume(float volume) {
    if (!std::isfinite(volume)) throw std::invalid_argument("audio channel volume must be a finite number");
    mixer_->Update([&] { voice_->volume = std::clamp(volume, 0.0f, 1.0f); });
}

bool AudioChannel::mute() const {
    return mixer_->Update([&] { return voice_->mute; });
}
void AudioChannel::SetMute(bool mute) {
    mixer_->Update([&] { voice_->mute = mute; });
}

// A channel that is already playing restarts, from 0 or from the clip's end when the pitch is
// negative, unless SetTime was called since the last play. A stopped one starts from its current
// position. For example, after SetTime moves a playing voice to frame 500, Play keeps 500, and a
// second Play goes back to 0.
void AudioChannel::StartPlay(std::int64_t delayFrames) {
    if (!clip_) return;
    const bool restart = !timeSetSincePlay_;
    double from = 0.0;
    mixer_->Update([&] {
        AudioVoice& v = *voice_;
        if (v.paused && delayFrames == 0) {  // a paused channel carries on where it stopped
            v.paused = false;
            from = v.pos;
            return;
        }
        // A delayed play of a paused channel also gets here: the pause is cleared and the start
        // rules apply as usual.
        from = v.pos;
        if (v.playing && restart) from = v.pitch < 0.0f ? static_cast<double>(clip_->frames()) : 0.0;
        if (!v.playing && from >= static_cast<double>(clip_->frames()) && v.pitch >= 0.0f) from = 0.0;
        v.MoveTo(from);
        v.playing = true;
        v.paused = false;
        v.started = false;
        v.delay = delayFrames;
    });
    timeSetSincePlay_ = false;
    // Outside the lock: decoding may take a few milliseconds the device must not wait for.
    clip_->Prefetch(static_cast<std::int64_t>(from));
}

void AudioChannel::Play() { StartPlay(0); }

void AudioChannel::PlayDelayed(float seconds) {
    // Negative, infinite and NaN delays all become 0, so llround gets a finite number.
    const double s = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0;
    StartPlay(static_cast<std::int64_t>(std::llround(s * kAudioSampleRate)));
}

void AudioChannel::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip || clip->frames() == 0) return;
    // Takes the clip of a reused slot, so that if this was its last reference it is destroyed
    // after Update returns.
    std::shared_ptr<AudioClip> dropped;
    mixer_->Update([&] {
        auto& shots = voice_->shots;
        auto slot = std::find_if(shots.begin(), shots.end(), [](const auto& s) { return !s.active; });
        if (slot == shots.end())  // all busy: the one furthest along gives way
            slot = std::max_element(shots.begin(), shots.end(), [](const auto& a, const auto& b) { return a.pos < b.pos; });
        dropped = std::move(slot->clip);
        slot->clip = std::move(clip);
        // Backward play begins on the last real frame: a clip of 1000 frames starts at 999.
        slot->pos = voice_->pitch < 0.0f ? static_cast<double>(slot->clip->frames()) - 1.0 : 0.0;
        // Unlike the channel's volume, the scale has no upper limit here.
        slot->volume = std::max(0.0f, volumeScale);
        slot->active = true;
    });
}

void AudioChannel::Pause() {
    mixer_->Update([&] {
        AudioVoice& v = *voice_;
        bool sounding = v.playing;
        for (const auto& s : v.shots) sounding |= s.active;
        // A silent channel must not be marked as paused, or the next Play would take the resume
        // branch and clear the flag without starting anything.
        if (!sounding) return;
        // What a device thread was handed still plays out after the pause. Carrying on from what
        // the listener had heard replays that bit instead of skipping it, and the channel's time
        // stays where the pause found it, as a run's clock does.
        // On a whole frame: from a fraction the rest of the song would be resampled, and dulled.
        if (v.playing && !v.paused && mixer_->HeardLagsRenderedLocked())
            v.MoveTo(std::round(mixer_->VoiceFramesLocked(v)));
        v.paused = true;
    });
}

void AudioChannel::UnPause() {
    // Clears only the flag, so a stopped channel stays stopped.
    mixer_->Update([&] { voice_->paused = false; });
}

// Silences the main clip and all one-shots. The main clip stays set, so Play can start it again
// from the beginning.
void AudioChannel::Stop() {
    // Holds the one-shots' clips until Update has returned, so none is destroyed under the lock.
    std::array<std::shared_ptr<AudioClip>, AudioVoice::kOneShots> dropped;
    mixer_->Update([&] {
        AudioVoice& v = *voice_;
        v.playing = v.paused = v.started = false;
        v.delay = 0;
        v.MoveTo(0.0);
        for (std::size_t i = 0; i < v.shots.size(); ++i) {
            v.shots[i].active = false;
            dropped[i] = std::move(v.shots[i].clip);
        }
    });
    timeSetSincePlay_ = false;
}

// A channel waiting out a PlayDelayed already counts as playing, because StartPlay sets the flag
// at once. A paused one does not, although its playing flag stays set.
bool AudioChannel::isPlaying() const {
    return mixer_->Update([&] {
        const AudioVoice& v = *voice_;
        if (v.paused) return false;
        bool sounding = v.playing;
        for (const auto& s : v.shots) sounding |= s.active;
        return sounding;
    });
}

bool AudioChannel::hasStartedPlaying() const {
    return mixer_->Update([&] { return mixer_->VoiceStartedLocked(*voice_); });
}

void AudioChannel::GetSpectrumData(std::span<float> samples, int channel) const {
    SpectrumAnalyzer::CheckBins(samples.size());
    if (channel != 0 && channel != 1)
        throw std::invalid_argument("spectrum channel " + std::to_string(channel) + " is not 0 (left) or 1 (right)");
    const std::size_t n = 2 * samples.size();
    // Resized before Update so that no allocation happens under the lock.
    spectrumInput_.resize(n);
    mixer_->Update([&] {
        const AudioVoice& v = *voice_;
        // The last n output frames, oldest first; before the channel has made that much, silence.
        for (std::size_t i = 0; i < n; ++i) {
            // With 512 bins n is 1024. If only 600 frames have been written, i = 0 gives frame
            // -424, so the first 424 inputs are silence and frames 0 to 599 follow.
            const std::int64_t frame = v.ringWritten - static_cast<std::int64_t>(n) + static_cast<std::int64_t>(i);
            spectrumInput_[i] = frame < 0 ? 0.0f
                                          : v.ring[2 * static_cast<std::size_t>(frame % AudioVoice::kRingFrames) +
                                                   static_cast<std::size_t>(channel)];
        }
    });
    // The analysis works on the copy, outside the lock. The analyzer is created on the first
    // request and then kept.
    if (!analyzer_) analyzer_ = std::make_unique<SpectrumAnalyzer>();
    analyzer_->Analyze(spectrumInput_, samples);
}

}  // namespace engine
