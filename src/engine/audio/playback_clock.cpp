#include "engine/audio/playback_clock.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

void PlaybackClock::Lock(double now, double raw) {
    synced_ = true;
    at_ = lockedAt_ = now;
    frame_ = lockedFrame_ = raw;
    outliers_ = 0;
    firstBeyond_ = 0.0;
    beyondInARow_ = 0;
    spread_ = kOutlierSeconds * rate_;
}

void PlaybackClock::OnCallback(double now, std::int64_t renderedEnd, double latencySeconds) {
    const double raw = static_cast<double>(renderedEnd) - latencySeconds * rate_;
    renderedEnd_ = renderedEnd;
    if (!synced_) {
        pace_ = measured_ = rate_;
        paceMeasured_ = false;
        Lock(now, raw);
        return;
    }
    const double predicted = Predict(now);
    const double error = raw - predicted;
    // Far off, or further behind than the device had queued (it must have run dry: a stall, an
    // underrun): the pace is the device's and stays, where it is heard starts over.
    if (error > kResyncSeconds * rate_ || error < -std::min(kResyncSeconds, latencySeconds + kOutlierSeconds) * rate_) {
        Lock(now, raw);
        return;
    }
    // A reading beyond the usual spread of readings from the line pulls as if it were at its edge
    // (a late wake-up of a card's thread says nothing of where the card is); a few in a row about
    // as far on the same side, or beyond kOutlierSeconds, are the device having moved, and so is
    // the first on a device without a clock of its own: the line is put through it.
    const double limit = kOutlierSeconds * rate_;
    const double bound = std::clamp(kOutlierSpreads * spread_, kMinPullSeconds * rate_, limit);
    const bool beyond = std::abs(error) > bound;
    const bool again = beyond && firstBeyond_ != 0.0 && (error > 0.0) == (firstBeyond_ > 0.0) &&
                       std::abs(error) >= kStillThere * std::abs(firstBeyond_);
    if (!beyond) {
        firstBeyond_ = 0.0;
        beyondInARow_ = 0;
    } else if (again) {
        ++beyondInARow_;
    } else {
        firstBeyond_ = error;
        beyondInARow_ = 1;
    }
    outliers_ = std::abs(error) > limit ? outliers_ + 1 : 0;
    spread_ += std::min(1.0, (now - at_) / kSpreadSeconds) * (std::min(std::abs(error), limit) - spread_);
    if (beyondInARow_ >= (freeRunning_ ? 1 : kOutliersToMove) || outliers_ >= kOutliersToMove) {
        at_ = now;
        frame_ = raw;
        outliers_ = beyondInARow_ = 0;
        firstBeyond_ = 0.0;
        return;
    }
    const double pulled = std::clamp(error, -bound, bound);
    // Gains of a critically damped second-order loop for the time since the last callback.
    const double dt = std::clamp(now - at_, 1e-3, 0.1);
    const double bandwidth = now - lockedAt_ < kLockSeconds ? kLockBandwidth : kBandwidth;
    // Bounded so that a long gap between callbacks cannot make the loop overshoot.
    const double omega = std::min(kTwoPi * bandwidth * dt, 0.6);
    frame_ = predicted + std::sqrt(2.0) * omega * pulled;
    pace_ += omega * omega * pulled / dt;
    pace_ = std::clamp(pace_, rate_ * (1.0 - kPaceRange), rate_ * (1.0 + kPaceRange));
    at_ = now;
    if (now - lockedAt_ >= kPaceBaseline) {
        const double measured = (raw - lockedFrame_) / (now - lockedAt_);
        if (std::abs(measured / rate_ - 1.0) <= kPaceRange) {
            measured_ = measured;
            paceMeasured_ = true;
        }
    }
}

double PlaybackClock::HeardFrame(double now) {
    if (!synced_) return last_;
    const double estimate = std::min(Predict(now), static_cast<double>(renderedEnd_));
    last_ = std::max(last_, estimate);
    return last_;
}

void PlaybackClock::Reset() {
    synced_ = false;
    pace_ = measured_ = rate_;
    paceMeasured_ = false;
    at_ = frame_ = lockedAt_ = lockedFrame_ = 0.0;
    outliers_ = 0;
    firstBeyond_ = 0.0;
    beyondInARow_ = 0;
    spread_ = 0.0;
    renderedEnd_ = 0;
    last_ = 0.0;
}

}  // namespace engine
