#pragma once

#include <cstdint>

namespace engine {

// Which output frame the listener hears now, for a device that pulls buffers on its own thread.
// Each callback tells how far the mixer has rendered and how much output is still queued before
// it (the device's latency); between callbacks the estimate runs on with the wall clock. Callback
// jitter is filtered out of the offset between wall clock and output, and the estimate never runs
// backwards, so a channel's playback time moves smoothly instead of in buffer-sized steps.
class PlaybackClock {
public:
    explicit PlaybackClock(double rate) : rate_(rate) {}

    // A callback at wall time `now` (seconds) has rendered output up to frame `renderedEnd`;
    // `latencySeconds` of output is queued ahead of that buffer's last frame.
    void OnCallback(double now, std::int64_t renderedEnd, double latencySeconds);
    // Output frame heard at wall time `now`: monotonic, never past what was rendered.
    double HeardFrame(double now);
    void Reset();

private:
    // A jump of the raw offset by more than this (a stall, an underrun, a device restart) is
    // taken at once rather than eased in.
    static constexpr double kResyncSeconds = 0.2;
    static constexpr double kSmoothing = 0.05;

    double rate_;
    bool synced_ = false;
    double offset_ = 0.0;  // heard frame minus now × rate
    std::int64_t renderedEnd_ = 0;
    double last_ = 0.0;
};

}  // namespace engine
