#pragma once

#include <cstdint>

namespace engine {

// Which output frame the listener hears now, for a device that pulls buffers on its own thread.
//
// Each callback tells how far the mixer has rendered and how much output is still queued before
// it (the device's latency), which gives one reading of the heard frame at the callback's wall
// time. Those readings jitter with the device thread's wake-ups, so the heard frame is not read
// off the last one: it is a line through them, heard frame against the wall clock, kept by a
// second-order delay-locked loop (as audio engines keep their device clocks): every callback
// pulls the line's position and its slope (the pace the device consumes at) a little towards the
// reading. The pace follows a device whose clock is off the nominal rate, or drifts with load,
// without a lasting error; a single late callback moves the line by a bounded step; a device that
// really moved (a stall, an underrun, a restart) is taken at once after a few callbacks agree, or
// at once when it is far off. The estimate never runs backwards and never past what was rendered.
class PlaybackClock {
public:
    explicit PlaybackClock(double rate) : rate_(rate), pace_(rate), measured_(rate) {}

    // A callback at wall time `now` (seconds) has rendered output up to frame `renderedEnd`;
    // `latencySeconds` of output is queued ahead of that buffer's last frame.
    void OnCallback(double now, std::int64_t renderedEnd, double latencySeconds);
    // Output frame heard at wall time `now`: monotonic, never past what was rendered.
    double HeardFrame(double now);
    void Reset();
    // A device without a clock of its own (SDL's disk and dummy drivers sleep about a buffer's
    // length between callbacks and play each buffer from the moment it is handed over): a late
    // callback is the device itself being late, so the line is put through a reading beyond the
    // usual spread at once instead of after a few. A sound card keeps its own time, and one late
    // callback says nothing of where it is. Kept across Reset.
    void SetFreeRunning(bool freeRunning) { freeRunning_ = freeRunning; }

    // Output frames per wall second the device consumes, as measured: the frames it took since
    // the last lock over the time it took them (the nominal rate until a few seconds of callbacks
    // have been seen). The line's own slope follows the device closer and wobbles more.
    double pace() const { return measured_; }
    // Whether pace() is measured rather than assumed.
    bool paceMeasured() const { return paceMeasured_; }

private:
    // A reading further than this from the line is taken at once: the device stalled, underran or
    // started over. So is one further behind it than the device's queued output (and
    // kOutlierSeconds): the device ran dry.
    static constexpr double kResyncSeconds = 0.2;
    // The most a reading pulls the line, as if it were this far off (a late wake-up must not drag
    // the clock); this many such readings in a row are the device having moved, and the line is
    // put through the last of them.
    static constexpr double kOutlierSeconds = 0.008;
    static constexpr int kOutliersToMove = 3;
    // Below that, a reading pulls at most kOutlierSpreads times the usual distance of readings
    // from the line (averaged over kSpreadSeconds), and never less than kMinPullSeconds.
    static constexpr double kOutlierSpreads = 3.0;
    static constexpr double kSpreadSeconds = 1.0;
    static constexpr double kMinPullSeconds = 0.0005;
    // kOutliersToMove readings in a row beyond that bound on the same side, each at least this
    // share of the first one's distance, are the device having moved.
    static constexpr double kStillThere = 0.7;
    // The loop's bandwidth: wide for the first second after a lock, so that it settles quickly,
    // then narrow, so that callback jitter is averaged over about a second of callbacks.
    static constexpr double kLockBandwidth = 4.0;
    static constexpr double kBandwidth = 0.8;
    static constexpr double kLockSeconds = 1.0;
    // The pace is believed within kPaceRange of the nominal rate (a device beyond that is not
    // keeping time); it counts as measured after kPaceBaseline seconds of lock.
    static constexpr double kPaceRange = 0.1;
    static constexpr double kPaceBaseline = 2.0;

    double Predict(double now) const { return frame_ + (now - at_) * pace_; }
    // Puts the line through `raw` at `now`, with the pace it has.
    void Lock(double now, double raw);

    double rate_;
    double pace_;
    bool paceMeasured_ = false;
    bool freeRunning_ = false;
    bool synced_ = false;
    double at_ = 0.0;        // wall time of the line's anchor
    double frame_ = 0.0;     // heard frame at at_
    double lockedAt_ = 0.0;  // wall time of the last lock
    double lockedFrame_ = 0.0;  // the reading it was put through
    double measured_;
    int outliers_ = 0;       // readings in a row beyond kOutlierSeconds
    double spread_ = 0.0;    // the usual distance of a reading from the line, in frames
    double firstBeyond_ = 0.0;  // distance from the line of the first of the readings in a row beyond the bound
    int beyondInARow_ = 0;      // how many there are, on the same side and about as far
    std::int64_t renderedEnd_ = 0;
    double last_ = 0.0;
};

}  // namespace engine
