#pragma once

#include <span>
#include <vector>

namespace lumo {

// The audio-visual offset from two rounds of taps: along to clicks heard (sound plus touch delay)
// and along to flashes seen (picture plus touch delay). Times are seconds on one clock per round.
//
// A tap counts for its nearest beat, and only the first tap of a beat counts (a bounce or a double
// tap is dropped); a tap more than half a period from every beat, or on one of the first
// kWarmUpBeats beats (the player finds the tempo there), is dropped. Of what is left, a tap further
// than 3 x MAD (the median absolute deviation, at least kMinOutlierMs) from the median is an
// outlier. The round's delay is the median of the taps kept, its spread their MAD.
namespace offset_estimate {

inline constexpr int kWarmUpBeats = 2;
inline constexpr double kOutlierMads = 3.0;
inline constexpr double kMinOutlierMs = 15.0;
// A round needs this many taps kept, and its spread within kMaxSpreadMs, to be trusted.
inline constexpr int kMinKept = 8;
inline constexpr double kMaxSpreadMs = 30.0;
inline constexpr int kLimitMs = 300;  // the offset offered is clamped to -kLimitMs ... kLimitMs

struct Round {
    int taps = 0;     // taps made
    int counted = 0;  // matched to a beat after the warm-up, one a beat
    int kept = 0;     // not outliers
    double delayMs = 0.0;   // median of the kept: tap minus beat
    double spreadMs = 0.0;  // MAD of the kept
};

enum class Verdict { Offer, TooFewTaps, TooUneven };

struct Estimate {
    Round sound;
    Round picture;
    Verdict verdict = Verdict::TooFewTaps;
    int offsetMs = 0;       // sound delay minus picture delay, rounded and clamped
    double spreadMs = 0.0;  // the two rounds' spreads added in quadrature
};

// `beats` in time order.
Round Measure(std::span<const double> beats, std::span<const double> taps);
Estimate Combine(const Round& sound, const Round& picture);

double Median(std::vector<double> values);  // 0 for none

}  // namespace offset_estimate
}  // namespace lumo
