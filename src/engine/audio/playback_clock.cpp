#include "engine/audio/playback_clock.h"

#include <algorithm>
#include <cmath>

namespace engine {

void PlaybackClock::OnCallback(double now, std::int64_t renderedEnd, double latencySeconds) {
    const double raw = static_cast<double>(renderedEnd) - latencySeconds * rate_ - now * rate_;
    if (!synced_ || std::abs(raw - offset_) > kResyncSeconds * rate_) {
        offset_ = raw;
        synced_ = true;
    } else {
        offset_ += kSmoothing * (raw - offset_);
    }
    renderedEnd_ = renderedEnd;
}

double PlaybackClock::HeardFrame(double now) {
    if (!synced_) return last_;
    const double estimate = std::min(offset_ + now * rate_, static_cast<double>(renderedEnd_));
    last_ = std::max(last_, estimate);
    return last_;
}

void PlaybackClock::Reset() {
    synced_ = false;
    offset_ = 0.0;
    renderedEnd_ = 0;
    last_ = 0.0;
}

}  // namespace engine
