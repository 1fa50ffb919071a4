#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_device.h"

namespace engine {

// The desktop's sound card through SDL: 32-bit float stereo at the mixer's rate, pulled by SDL's
// audio thread. Open throws std::runtime_error with SDL's reason when there is no usable output.
class SdlAudioDevice final : public AudioDevice {
public:
    static std::unique_ptr<SdlAudioDevice> Open(int bufferFrames = 1024);
    ~SdlAudioDevice() override;

    std::string name() const override { return name_; }
    void Start(AudioMixer& mixer) override;
    bool threaded() const override { return true; }
    bool keepsOwnTime() const override { return ownTime_; }
    // Whether an SDL driver by name plays on a sound card's clock.
    static bool KeepsOwnTime(std::string_view driver);
    // How long after a buffer is handed over its first frame is heard, on this device.
    double latencySeconds() const { return latency_; }
    // That estimate for an SDL driver by name, with the buffer size and rate SDL gave.
    static double LatencyOf(std::string_view driver, int bufferFrames, int rate);

private:
    SdlAudioDevice() = default;
    static void Callback(void* self, unsigned char* stream, int bytes);

    unsigned device_ = 0;
    std::string name_;
    double latency_ = 0.0;
    bool ownTime_ = true;
    AudioMixer* mixer_ = nullptr;
};

// The output for a desktop run: the SDL device, or, when the machine has no usable sound output
// (servers, CI), a null device on real time after one log line. Never throws for want of sound.
std::unique_ptr<AudioDevice> OpenAudioOutput();

}  // namespace engine
