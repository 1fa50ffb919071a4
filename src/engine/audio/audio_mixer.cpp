/*
 * Mixes the voices block by block into clamped stereo output, and works out which clip position
 * the listener hears. Render and Skip may wait for a stream's decoder; RenderFromDevice may not.
 * For each voice a block advances the clip and its one-shots, writes the voice's ring and records
 * a Snapshot, which VoiceFramesLocked later searches for the frame being heard. mutex_ guards the
 * voices, the scratch buffers, the clock and rendered_, and methods ending in Locked need it held.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/scene/services.h"

namespace engine {

namespace {
// Must agree with the factor 3 in kSourceFrames: a higher limit would let Interpolate read more
// frames than src_ holds.
constexpr double kMaxPitch = 3.0;
// Source frames one block can touch at the highest pitch, plus the interpolation neighbour.
constexpr int kSourceFrames = AudioMixer::kBlock * 3 + 4;

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Maps an output frame to a clip position. With frameStart 1000, startOffset 100, posStart 0 and
// step 2, heard frame 1300 has moved 200 frames and gives 400. Movement is capped at the block's
// end, and from endOffset on the answer is 0, where MixBlockLocked rewinds an ended clip.
double AudioVoice::Snapshot::At(double heardFrame) const {
    const double moved = heardFrame - static_cast<double>(frameStart) - startOffset;
    if (moved <= 0.0) return posStart;
    if (endOffset >= 0 && heardFrame >= static_cast<double>(frameStart + endOffset)) return 0.0;
    double p = posStart + std::min(moved, static_cast<double>(frames - startOffset)) * step;
    if (length <= 0.0) return 0.0;
    if (loop) {
        p = std::fmod(p, length);
        // fmod keeps the sign of p: with length 100, a backwards p of -20 becomes 80.
        if (p < 0.0) p += length;
        return p;
    }
    return std::clamp(p, 0.0, length);
}

namespace {
struct Slot {
    std::mutex lock;
    std::shared_ptr<AudioMixer> mixer;
};
Slot& TheSlot() {
    static Slot slot;
    return slot;
}
}  // namespace

AudioMixer& AudioMixer::Instance() {
    Slot& slot = TheSlot();
    std::lock_guard lock(slot.lock);
    if (!slot.mixer) {
        slot.mixer = std::make_shared<AudioMixer>();
        // Adopt is called with slot.lock held and the callback takes that lock itself, so it must
        // run later, not from within Adopt. Once it has run, the next Instance call makes a new
        // mixer.
        Services::Adopt(typeid(AudioMixer), "AudioMixer", [] {
            std::shared_ptr<AudioMixer> gone;
            {
                Slot& s = TheSlot();
                std::lock_guard l(s.lock);
                // Moved out under the lock but torn down after it, so stopping the device does not
                // hold up other users of the slot.
                gone = std::move(s.mixer);
            }
            // Channels that still hold it keep a silent mixer: nothing renders it any more.
            if (gone) gone->device_.reset();
        });
    }
    return *slot.mixer;
}

bool AudioMixer::HasInstance() {
    Slot& slot = TheSlot();
    std::lock_guard lock(slot.lock);
    return slot.mixer != nullptr;
}

AudioMixer::AudioMixer()
    : clock_(kAudioSampleRate), acc_(2 * kBlock), chan_(2 * kBlock), src_(2 * kSourceFrames) {
    voices_.reserve(256);
}

// Resets the device first, while the mutex and buffers that its callbacks use still exist.
AudioMixer::~AudioMixer() { device_.reset(); }

void AudioMixer::SetDevice(std::unique_ptr<AudioDevice> device) {
    // Done without mutex_, since a callback still running may be waiting for it in
    // RenderFromDevice.
    device_.reset();  // a threaded device stops calling back before it goes
    if (!device) device = std::make_unique<NullAudioDevice>();
    {
        std::lock_guard lock(mutex_);
        threaded_ = device->threaded();
        clock_.Reset();
        clock_.SetFreeRunning(!device->keepsOwnTime());
        paceTold_ = false;
        device_ = std::move(device);
    }
    // Started last and outside the lock: the device may ask for frames at once, and threaded_ and
    // the clock must be set by then. rendered_ is not reset, so the frame numbers in the snapshots
    // stay valid.
    device_->Start(*this);
}

AudioDevice& AudioMixer::device() {
    if (!device_) SetDevice(nullptr);
    return *device_;
}

float AudioMixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

void AudioMixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = std::clamp(volume, 0.0f, 1.0f);
}

std::int64_t AudioMixer::renderedFrames() const {
    std::lock_guard lock(mutex_);
    return rendered_;
}

AudioVoice* AudioMixer::AddVoice(std::unique_ptr<AudioVoice> voice) {
    std::lock_guard lock(mutex_);
    voices_.push_back(voice.get());
    // The list holds plain pointers, so the caller must hand the voice back through RemoveVoice to
    // get an owner for it again.
    return voice.release();
}

std::unique_ptr<AudioVoice> AudioMixer::RemoveVoice(AudioVoice* voice) {
    std::lock_guard lock(mutex_);
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
    // With the lock taken no block is being mixed, so the caller may destroy the voice. Pass each
    // voice once: the pointer is wrapped whether or not it was in the list.
    return std::unique_ptr<AudioVoice>(voice);
}

void AudioMixer::Render(float* out, int frames) {
    std::lock_guard lock(mutex_);
    MixLocked(out, frames, true, true);
}

void AudioMixer::RenderFromDevice(float* out, int frames, double latencySeconds) {
    double pace = 0.0;
    {
        std::lock_guard lock(mutex_);
        MixLocked(out, frames, true, false);
        // rendered_ already includes the buffer just mixed.
        clock_.OnCallback(SteadySeconds(), rendered_, latencySeconds);
        // Told once, after the pace has been measured over a good stretch of callbacks.
        if (!paceTold_ && clock_.paceMeasured() && rendered_ > 10 * kAudioSampleRate) {
            paceTold_ = true;
            pace = clock_.pace();
        }
    }
    // Logged after the lock is released, so logging does not hold up mixing. A pace of 44144.1
    // prints as +0.100 %.
    if (pace > 0.0)
        spdlog::info("audio: the device consumes {:.1f} frames a second ({:+.3f} % against {}); playback times follow it",
                     pace, (pace / kAudioSampleRate - 1.0) * 100.0, kAudioSampleRate);
}

void AudioMixer::Skip(std::int64_t frames) {
    std::lock_guard lock(mutex_);
    while (frames > 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(frames, kBlock));
        // Nothing is produced, so the rings stay as they are, but positions, delays, ends and
        // snapshots move on as usual.
        MixBlockLocked(nullptr, n, false, true);
        frames -= n;
    }
}

void AudioMixer::MixLocked(float* out, int frames, bool produce, bool mayBlock) {
    while (frames > 0) {
        const int n = std::min(frames, kBlock);
        MixBlockLocked(out, n, produce, mayBlock);
        if (out) out += 2 * n;
        frames -= n;
    }
}

void AudioMixer::MixBlockLocked(float* out, int n, bool produce, bool mayBlock) {
    // Without an output buffer (a device nobody listens to) only the voices' rings are made.
    const bool mix = produce && out;
    if (mix) std::fill(acc_.begin(), acc_.begin() + 2 * n, 0.0f);
    for (AudioVoice* v : voices_) {
        AudioVoice::Snapshot s;
        s.frameStart = rendered_;
        s.frames = n;
        // Recorded before RenderClip moves pos, since Snapshot::At counts from the block's start.
        s.posStart = v->pos;
        s.gen = v->gen;
        s.loop = v->loop;
        s.length = v->clip ? static_cast<double>(v->clip->frames()) : 0.0;
        // chan_ still holds the previous voice's samples; Interpolate clears it on the first
        // sound, and a voice that makes none skips that work.
        chanSounded_ = false;
        blockFrames_ = n;
        const float gain = v->mute ? 0.0f : v->volume;
        const double step = std::clamp(static_cast<double>(v->pitch), -kMaxPitch, kMaxPitch);
        if (v->clip && v->playing && !v->paused) {
            int i = 0;
            if (v->delay > 0) {
                // With n = 512 and a delay of 700, this block uses up 512 and the next 188, so the
                // clip starts at frame 188 of the second block.
                i = static_cast<int>(std::min<std::int64_t>(v->delay, n));
                v->delay -= i;
            }
            s.startOffset = i;
            s.step = step;
            if (i < n) {
                if (!v->started) {
                    v->started = true;
                    v->startFrame = rendered_ + i;
                }
                const int end = RenderClip(*v->clip, v->pos, step, v->loop, i, n, gain, produce, mayBlock);
                if (end >= 0) {
                    s.endOffset = end;
                    v->playing = false;
                    v->pos = 0.0;
                }
            }
        }
        if (!v->paused) {
            for (auto& shot : v->shots) {
                if (!shot.active) continue;
                // One-shots follow the voice's pitch, gain and pause but never loop, and they
                // sound even when the voice's own clip is stopped.
                const int end = RenderClip(*shot.clip, shot.pos, step, false, 0, n, gain * shot.volume, produce, mayBlock);
                if (end >= 0) shot.active = false;
            }
        }
        if (produce) {
            if (mix && chanSounded_)
                for (int k = 0; k < 2 * n; ++k) acc_[static_cast<std::size_t>(k)] += chan_[static_cast<std::size_t>(k)];
            // The block goes into the ring in at most two runs: up to the ring's end, then from its start.
            const auto start = static_cast<std::size_t>(v->ringWritten % AudioVoice::kRingFrames);
            // With 100 frames left before the ring's end and n = 256, first is 100 and rest is
            // 156.
            const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(n), AudioVoice::kRingFrames - start);
            const std::size_t rest = static_cast<std::size_t>(n) - first;
            float* ring = v->ring.data();
            if (chanSounded_) {
                std::copy_n(chan_.data(), 2 * first, ring + 2 * start);
                std::copy_n(chan_.data() + 2 * first, 2 * rest, ring);
                v->ringSilent = 0;
            } else if (v->ringSilent < AudioVoice::kRingFrames) {
                std::fill_n(ring + 2 * start, 2 * first, 0.0f);
                std::fill_n(ring, 2 * rest, 0.0f);
                // Counts silent frames in a row. Once they fill the ring it is all zeros, and
                // further silence only advances ringWritten.
                v->ringSilent += n;
            }
            v->ringWritten += n;
        }
        v->snaps[static_cast<std::size_t>(v->snapNext)] = s;
        v->snapNext = (v->snapNext + 1) % AudioVoice::kSnapshots;
        v->snapCount = std::min(v->snapCount + 1, AudioVoice::kSnapshots);
    }
    if (mix) {
        for (int k = 0; k < 2 * n; ++k) out[k] = std::clamp(acc_[static_cast<std::size_t>(k)] * master_, -1.0f, 1.0f);
    }
    // Advanced after the voice loop, so all snapshots of a block share one frameStart.
    rendered_ += n;
}

// Fills output frames i to n and advances pos, even when nothing is audible. Returns the output
// frame at which the clip ended, or -1 while it goes on; a looping clip ends only if it is empty.
int AudioMixer::RenderClip(const AudioClip& clip, double& pos, double step, bool loop, int i, int n, float gain,
                           bool produce, bool mayBlock) {
    const auto len = static_cast<double>(clip.frames());
    if (len <= 0.0) return i;
    const bool audible = produce && gain != 0.0f;
    while (i < n) {
        // Handled apart, because the counts below divide by step.
        if (step == 0.0) {  // pitch 0 holds the position
            if (audible) Interpolate(clip, pos, 0.0, n - i, chan_.data() + 2 * i, gain, mayBlock);
            return -1;
        }
        // Forwards with len 10, pos 4 and step 4, ceil(1.5) = 2 frames, at 4 and 8. Backwards from
        // 5 with step -2, floor(2.5) + 1 = 3 frames, at 5, 3 and 1.
        double left;  // output frames before the position leaves the clip
        if (step > 0.0)
            left = pos >= len ? 0.0 : std::ceil((len - pos) / step);
        else
            left = pos < 0.0 ? 0.0 : std::floor(pos / -step) + 1.0;
        // The minimum is taken as a double, since left can be too large for an int at a very slow
        // pitch.
        const int m = static_cast<int>(std::min(left, static_cast<double>(n - i)));
        if (m > 0) {
            if (audible) Interpolate(clip, pos, step, m, chan_.data() + 2 * i, gain, mayBlock);
            pos += m * step;
            i += m;
        }
        const bool outside = pos >= len || pos < 0.0;
        if (!outside) break;
        if (!loop) return i;
        // The overshoot is kept so that a loop holds its timing: with len 10, 12 wraps to 2 and -1
        // to 9.
        pos = std::fmod(pos, len);
        if (pos < 0.0) pos += len;
    }
    return -1;
}

void AudioMixer::Interpolate(const AudioClip& clip, double pos, double step, int m, float* dst, float gain,
                             bool mayBlock) {
    const double lastPos = pos + (m - 1) * step;
    const auto first = static_cast<std::int64_t>(std::floor(std::min(pos, lastPos)));
    // The extra frame is the right-hand neighbour for interpolation. Playing backwards, the last
    // position is the lowest, hence min and max: pos 5, step -2 and m = 3 read frames 1 to 6.
    const auto last = static_cast<std::int64_t>(std::floor(std::max(pos, lastPos))) + 1;
    const int count = static_cast<int>(last - first + 1);
    if (!chanSounded_) {
        // Clears the whole block, not just m frames: a delayed clip may start partway, and
        // one-shots add onto the same buffer.
        std::fill(chan_.begin(), chan_.begin() + 2 * blockFrames_, 0.0f);
        chanSounded_ = true;
    }
    clip.ReadFrames(first, count, src_.data(), mayBlock);
    if (step == 1.0 && pos == static_cast<double>(first)) {
        // Normal pitch from a whole frame (a song as it plays): every fraction is 0, so each
        // output frame is its source frame, as the general form below gives for finite samples.
        for (int k = 0; k < 2 * m; ++k) dst[k] += src_[static_cast<std::size_t>(k)] * gain;
        return;
    }
    for (int k = 0; k < m; ++k) {
        // Computed from k rather than summed up, so rounding errors don't build up. At p = 2.25,
        // samples 0.4 and 0.8 give 0.5.
        const double p = pos + k * step;
        const double fl = std::floor(p);
        const auto j = static_cast<std::size_t>(static_cast<std::int64_t>(fl) - first);
        const auto f = static_cast<float>(p - fl);
        const float l = src_[2 * j] + (src_[2 * j + 2] - src_[2 * j]) * f;
        const float r = src_[2 * j + 1] + (src_[2 * j + 3] - src_[2 * j + 1]) * f;
        dst[2 * k] += l * gain;
        dst[2 * k + 1] += r * gain;
    }
}

double AudioMixer::HeardFrameLocked() {
    // Without a device thread, whatever has been rendered counts as heard.
    return threaded_ ? clock_.HeardFrame(SteadySeconds()) : static_cast<double>(rendered_);
}

double AudioMixer::VoiceFramesLocked(const AudioVoice& v) {
    if (!v.clip) return 0.0;
    if (v.snapCount == 0) return v.pos;
    const double heard = HeardFrameLocked();
    // Searches from the newest snapshot back to the first that starts at or before the heard
    // frame, or else takes the oldest. If its gen differs from the voice's, it describes an
    // earlier state and anchor is returned instead.
    for (int k = 0; k < v.snapCount; ++k) {
        const auto& s = v.snaps[static_cast<std::size_t>((v.snapNext - 1 - k + AudioVoice::kSnapshots) % AudioVoice::kSnapshots)];
        if (static_cast<double>(s.frameStart) <= heard || k == v.snapCount - 1)
            return s.gen == v.gen ? s.At(heard) : v.anchor;
    }
    return v.pos;
}

bool AudioMixer::VoiceStartedLocked(const AudioVoice& v) {
    // started is set when the block is mixed, which can be ahead of the listener, so the heard
    // frame must reach startFrame too.
    return v.started && HeardFrameLocked() >= static_cast<double>(v.startFrame);
}

}  // namespace engine
