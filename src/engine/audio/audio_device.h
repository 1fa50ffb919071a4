#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioMixer;

// Where the mixer's output goes. A device either pulls buffers on its own thread (SDL) or is
// driven from the main thread through Pump (the null device).
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual std::string name() const = 0;
    // Starts pulling from `mixer`; called once when the device is installed.
    virtual void Start(AudioMixer& mixer) = 0;
    // Brings the output up to the present; the mixer calls it before every channel operation.
    virtual void Pump() {}
    // True when buffers are pulled on another thread, so playback times must be interpolated.
    virtual bool threaded() const { return false; }
    // For a threaded device: whether it consumes on a clock of its own (a sound card), so that a
    // late callback says nothing of where it is; one without (SDL's disk and dummy drivers) plays
    // each buffer from the moment it is handed over.
    virtual bool keepsOwnTime() const { return true; }
};

// Output that goes nowhere but keeps time: each Pump consumes the frames that its clock says
// have passed since the last one. On the engine's virtual clock this is deterministic (a run of
// fixed ticks consumes exactly that much audio); on the real-time clock it stands in for a
// missing sound card.
class NullAudioDevice final : public AudioDevice {
public:
    using Clock = std::function<double()>;  // seconds; may restart from 0 (a new engine)
    // The engine's clock: virtual when headless.
    NullAudioDevice();
    NullAudioDevice(Clock clock, std::string name);
    static std::unique_ptr<NullAudioDevice> RealTime();

    std::string name() const override { return name_; }
    void Start(AudioMixer& mixer) override;
    void Pump() override;

private:
    Clock clock_;
    std::string name_;
    AudioMixer* mixer_ = nullptr;
    double epoch_ = 0.0;         // clock reading at which `consumed_` counts from
    std::int64_t consumed_ = 0;  // frames since epoch_
    double last_ = 0.0;
};

}  // namespace engine
