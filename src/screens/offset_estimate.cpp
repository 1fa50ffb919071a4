/*
 * Turns tap times into an offset between sound and picture. Measure reduces one round of taps to a
 * typical delay and a spread, and Combine subtracts two such rounds and judges whether the result
 * may be offered.
 */
#include "screens/offset_estimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumo::offset_estimate {

// Takes its own copy, so sorting leaves the caller's order alone. An even count averages the
// middle two: 10, 20, 40, 50 gives 30.
double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

namespace {

double Mad(const std::vector<double>& values, double median) {
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (double v : values) deviations.push_back(std::abs(v - median));
    return Median(std::move(deviations));
}

}  // namespace

Round Measure(std::span<const double> beats, std::span<const double> taps) {
    Round r;
    r.taps = static_cast<int>(taps.size());
    if (beats.empty()) return r;
    // Half the smallest gap between beats: a tap further from every beat belongs to none.
    double half = std::numeric_limits<double>::infinity();
    // A single beat leaves the limit infinite, so distance then rules out no tap.
    for (std::size_t i = 1; i < beats.size(); ++i) half = std::min(half, 0.5 * (beats[i] - beats[i - 1]));
    std::vector<double> inOrder(taps.begin(), taps.end());
    // Time order is what makes the taken test below keep the earliest tap of a beat.
    std::sort(inOrder.begin(), inOrder.end());
    std::vector<bool> taken(beats.size(), false);
    std::vector<double> delays;
    for (double tap : inOrder) {
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < beats.size(); ++i)
            if (std::abs(tap - beats[i]) < std::abs(tap - beats[nearest])) nearest = i;
        const double delay = tap - beats[nearest];
        if (std::abs(delay) > half || nearest < static_cast<std::size_t>(kWarmUpBeats) || taken[nearest]) continue;
        taken[nearest] = true;
        delays.push_back(delay * 1000.0);
    }
    r.counted = static_cast<int>(delays.size());
    if (delays.empty()) return r;
    const double median = Median(delays);
    // Delays of 40, 42, 44, 46 and 120 have median 44 and MAD 2. Three MADs are only 6, so the
    // floor of 15 applies: 120 goes and the final median is 43.
    const double limit = std::max(kOutlierMads * Mad(delays, median), kMinOutlierMs);
    std::vector<double> kept;
    for (double d : delays)
        if (std::abs(d - median) <= limit) kept.push_back(d);
    r.kept = static_cast<int>(kept.size());
    r.delayMs = Median(kept);
    r.spreadMs = Mad(kept, r.delayMs);
    return r;
}

Estimate Combine(const Round& sound, const Round& picture) {
    Estimate e;
    e.sound = sound;
    e.picture = picture;
    e.spreadMs = std::hypot(sound.spreadMs, picture.spreadMs);
    // The touch delay is in both rounds and cancels out: 180 for sound and 60 for picture give
    // 120.
    const double offset = std::clamp(sound.delayMs - picture.delayMs, -double(kLimitMs), double(kLimitMs));
    e.offsetMs = static_cast<int>(std::lround(offset));
    // The count comes first, so an empty round reports too few taps.
    if (sound.kept < kMinKept || picture.kept < kMinKept)
        e.verdict = Verdict::TooFewTaps;
    else if (sound.spreadMs > kMaxSpreadMs || picture.spreadMs > kMaxSpreadMs)
        e.verdict = Verdict::TooUneven;
    else
        e.verdict = Verdict::Offer;
    return e;
}

}  // namespace lumo::offset_estimate
