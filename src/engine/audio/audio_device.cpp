#include "engine/audio/audio_device.h"

#include <chrono>
#include <cmath>

#include "engine/audio/audio_mixer.h"
#include "engine/time/time.h"

namespace engine {

NullAudioDevice::NullAudioDevice() : NullAudioDevice([] { return Time::realtimeSinceStartup(); }, "null") {}

NullAudioDevice::NullAudioDevice(Clock clock, std::string name) : clock_(std::move(clock)), name_(std::move(name)) {}

std::unique_ptr<NullAudioDevice> NullAudioDevice::RealTime() {
    const auto start = std::chrono::steady_clock::now();
    return std::make_unique<NullAudioDevice>(
        [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); },
        "null (real time)");
}

void NullAudioDevice::Start(AudioMixer& mixer) {
    mixer_ = &mixer;
    last_ = epoch_ = clock_();
    consumed_ = 0;
}

void NullAudioDevice::Pump() {
    if (!mixer_) return;
    const double now = clock_();
    if (now < last_) {  // the clock started over (a new engine): count from here
        epoch_ = now;
        consumed_ = 0;
    }
    last_ = now;
    // To the nearest frame: frame lengths are floats (0.02f is a hair under 0.02), and 50 of them
    // must still make exactly one second of audio.
    const auto target = static_cast<std::int64_t>(std::llround((now - epoch_) * kAudioSampleRate));
    std::int64_t n = target - consumed_;
    if (n <= 0) return;
    consumed_ = target;
    // Only the most recent output is ever looked at (spectra); older frames just move time on.
    if (n > AudioVoice::kRingFrames) {
        mixer_->Skip(n - AudioVoice::kRingFrames);
        n = AudioVoice::kRingFrames;
    }
    while (n > 0) {
        const int m = static_cast<int>(std::min<std::int64_t>(n, AudioMixer::kBlock));
        mixer_->Render(nullptr, m);
        n -= m;
    }
}

}  // namespace engine
