#include "engine/audio/playback_clock.h"

#include <algorithm>
#include <cmath>

namespace engine {

void PlaybackClock::OnCallback(double now, std::int64_t renderedEnd, double latencySeconds) {
    const double raw = static_cast<double>(renderedEnd) - latencySeconds * rate_;
    renderedEnd_ = renderedEnd;
    if (!synced_ || std::abs(raw - Predict(now)) > kResyncSeconds * rate_) {
        synced_ = true;
        at_ = baseAt_ = now;
        frame_ = baseFrame_ = raw;
        pace_ = rate_;
        paceMeasured_ = false;
        return;
    }
    // The pace from the first callback since the last resync: a long baseline makes each
    // callback's jitter a small share of it.
    if (now - baseAt_ >= kPaceBaseline) {
        const double measured = (raw - baseFrame_) / (now - baseAt_);
        if (std::abs(measured / rate_ - 1.0) <= kPaceRange) {
            pace_ = measured;
            paceMeasured_ = true;
        }
    }
    const double predicted = Predict(now);
    frame_ = predicted + kSmoothing * (raw - predicted);
    at_ = now;
}

double PlaybackClock::HeardFrame(double now) {
    if (!synced_) return last_;
    const double estimate = std::min(Predict(now), static_cast<double>(renderedEnd_));
    last_ = std::max(last_, estimate);
    return last_;
}

void PlaybackClock::Reset() {
    synced_ = false;
    pace_ = rate_;
    paceMeasured_ = false;
    at_ = frame_ = baseAt_ = baseFrame_ = 0.0;
    renderedEnd_ = 0;
    last_ = 0.0;
}

}  // namespace engine
