#pragma once

#include <cstdint>

namespace engine {

// Which output frame the listener hears now, for a device that pulls buffers on its own thread.
// Each callback tells how far the mixer has rendered and how much output is still queued before
// it (the device's latency); between callbacks the estimate runs on with the wall clock, at the
// pace the device has been seen to consume (a device's clock is never quite the nominal rate: a
// card's crystal, or a driver that sleeps whole milliseconds). Callback jitter is filtered out,
// and the estimate never runs backwards, so a channel's playback time moves smoothly instead of
// in buffer-sized steps, and does not drift from the device over a long song.
class PlaybackClock {
public:
    explicit PlaybackClock(double rate) : rate_(rate), pace_(rate) {}

    // A callback at wall time `now` (seconds) has rendered output up to frame `renderedEnd`;
    // `latencySeconds` of output is queued ahead of that buffer's last frame.
    void OnCallback(double now, std::int64_t renderedEnd, double latencySeconds);
    // Output frame heard at wall time `now`: monotonic, never past what was rendered.
    double HeardFrame(double now);
    void Reset();

    // Output frames per wall second the device consumes, as measured (the nominal rate until a
    // few seconds of callbacks have been seen).
    double pace() const { return pace_; }
    // Whether pace() is measured rather than assumed.
    bool paceMeasured() const { return paceMeasured_; }

private:
    // A jump of the estimate by more than this (a stall, an underrun, a device restart) is taken
    // at once rather than eased in, and the pace is measured again from there.
    static constexpr double kResyncSeconds = 0.2;
    static constexpr double kSmoothing = 0.05;
    // The pace is measured over at least this much wall time, and believed within kPaceRange of
    // the nominal rate (beyond it the device is not keeping time and the nominal rate is kept).
    static constexpr double kPaceBaseline = 2.0;
    static constexpr double kPaceRange = 0.03;

    double Predict(double now) const { return frame_ + (now - at_) * pace_; }

    double rate_;
    double pace_;
    bool paceMeasured_ = false;
    bool synced_ = false;
    double at_ = 0.0;     // wall time of the estimate's anchor
    double frame_ = 0.0;  // heard frame at at_
    double baseAt_ = 0.0;  // where the pace is measured from
    double baseFrame_ = 0.0;
    std::int64_t renderedEnd_ = 0;
    double last_ = 0.0;
};

}  // namespace engine
