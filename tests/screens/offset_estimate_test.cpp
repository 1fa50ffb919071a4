#include "screens/offset_estimate.h"

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumo::offset_estimate {
namespace {

constexpr double kFirst = 1.2;
constexpr double kPeriod = 0.6;

std::vector<double> Beats(int n = 16) {
    std::vector<double> beats;
    for (int i = 0; i < n; ++i) beats.push_back(kFirst + i * kPeriod);
    return beats;
}

// One tap a beat at the given delay in ms (none where nullopt), then any extra taps (seconds).
std::vector<double> Taps(const std::vector<std::optional<double>>& delaysMs, const std::vector<double>& extra = {}) {
    std::vector<double> taps;
    for (std::size_t i = 0; i < delaysMs.size(); ++i)
        if (delaysMs[i]) taps.push_back(kFirst + static_cast<double>(i) * kPeriod + *delaysMs[i] / 1000.0);
    taps.insert(taps.end(), extra.begin(), extra.end());
    return taps;
}

std::vector<std::optional<double>> Steady(double ms, int n = 16) { return std::vector<std::optional<double>>(n, ms); }

struct MeasureCase {
    std::string name;
    std::vector<double> taps;
    int counted, kept;
    double delayMs, spreadMs;
};

class MeasureTest : public testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureTest, DropsWhatIsNoTapOnTheBeatAndTakesTheMedian) {
    const MeasureCase& c = GetParam();
    const Round r = Measure(Beats(), c.taps);
    EXPECT_EQ(r.taps, static_cast<int>(c.taps.size()));
    EXPECT_EQ(r.counted, c.counted);
    EXPECT_EQ(r.kept, c.kept);
    EXPECT_NEAR(r.delayMs, c.delayMs, 1e-6);
    EXPECT_NEAR(r.spreadMs, c.spreadMs, 1e-6);
}

std::vector<std::optional<double>> With(std::vector<std::optional<double>> d, std::size_t i, std::optional<double> v) {
    d[i] = v;
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, MeasureTest,
    testing::Values(
        // Every beat at 80 ms: the two warm-up beats are left out.
        MeasureCase{"steady", Taps(Steady(80)), 14, 14, 80, 0},
        // Wild taps while the player finds the tempo do not count.
        MeasureCase{"warmUp", Taps(With(With(Steady(50), 0, 250), 1, -200)), 14, 14, 50, 0},
        // 40 +- 3 ms, one tap 200 ms late: beyond 3 MAD (and 15 ms) of the median, dropped.
        MeasureCase{"outlier",
                    Taps({0, 0, 37, 43, 40, 37, 43, 40, 37, 43, 40, 37, 43, 40, 200, 40}), 14, 13, 40, 3},
        // A late tap 290 ms after a beat is still that beat's; the same far from the median is dropped.
        MeasureCase{"lateTapIsAnOutlier", Taps(With(Steady(20), 9, 290)), 14, 13, 20, 0},
        // A bounce 100 ms after a tap: only the first tap of a beat counts.
        MeasureCase{"doubleTap", Taps(Steady(30), {kFirst + 5 * kPeriod + 0.1}), 14, 14, 30, 0},
        // A tap past the last beat by more than half a period, or before the first, is no beat's.
        MeasureCase{"outsideTheRound", Taps(Steady(10), {kFirst - 0.4, kFirst + 15 * kPeriod + 0.35}), 14, 14, 10, 0},
        // An even count: the median is the mean of the middle two; within 15 ms nothing is an outlier.
        MeasureCase{"evenMedian", Taps({0, 0, 10, 20, 10, 20, 10, 20, 10, 20, 10, 20, 10, 20, 10, 20}), 14, 14, 15, 5},
        // Missing beats: fewer counted.
        MeasureCase{"missedBeats", Taps({0, 0, 60, std::nullopt, 60, std::nullopt, 60, 60, std::nullopt, 60}), 5, 5, 60, 0},
        MeasureCase{"noTaps", {}, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<MeasureCase>& info) { return info.param.name; });

struct CombineCase {
    std::string name;
    std::vector<double> sound, picture;
    Verdict verdict;
    int offsetMs;
};

class CombineTest : public testing::TestWithParam<CombineCase> {};

TEST_P(CombineTest, OffersTheDifferenceOnlyWhenBothRoundsCanBeTrusted) {
    const CombineCase& c = GetParam();
    const Estimate e = Combine(Measure(Beats(), c.sound), Measure(Beats(), c.picture));
    EXPECT_EQ(e.verdict, c.verdict);
    if (c.verdict == Verdict::Offer) {
        EXPECT_EQ(e.offsetMs, c.offsetMs);
    }
}

std::vector<double> RandomTaps(unsigned seed) {
    // A tap on each beat, anywhere within the beat: no rhythm at all.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> within(-290.0, 290.0);
    std::vector<std::optional<double>> d;
    for (int i = 0; i < 16; ++i) d.push_back(within(rng));
    return Taps(d);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, CombineTest,
    testing::Values(CombineCase{"soundLater", Taps(Steady(80)), Taps(Steady(20)), Verdict::Offer, 60},
                    CombineCase{"pictureLater", Taps(Steady(10)), Taps(Steady(45)), Verdict::Offer, -35},
                    // Beyond the offset's range: clamped.
                    CombineCase{"clampedHigh", Taps(Steady(290)), Taps(Steady(-20)), Verdict::Offer, 300},
                    CombineCase{"randomSound", RandomTaps(1), Taps(Steady(20)), Verdict::TooUneven, 0},
                    CombineCase{"randomBoth", RandomTaps(2), RandomTaps(3), Verdict::TooUneven, 0},
                    // Seven beats tapped after the warm-up: one short of enough.
                    CombineCase{"tooFew", Taps(Steady(80, 9)), Taps(Steady(20)), Verdict::TooFewTaps, 0},
                    CombineCase{"nothingSeen", Taps(Steady(80)), {}, Verdict::TooFewTaps, 0}),
    [](const testing::TestParamInfo<CombineCase>& info) { return info.param.name; });

TEST(OffsetEstimateTest, TheSpreadShownIsBothRoundsSpreadsInQuadrature) {
    // 40 +- 3 and 20 +- 4 ms.
    const Round sound = Measure(Beats(), Taps({0, 0, 37, 43, 37, 43, 37, 43, 37, 43, 37, 43, 37, 43, 37, 43}));
    const Round picture = Measure(Beats(), Taps({0, 0, 16, 24, 16, 24, 16, 24, 16, 24, 16, 24, 16, 24, 16, 24}));
    const Estimate e = Combine(sound, picture);
    EXPECT_EQ(e.verdict, Verdict::Offer);
    EXPECT_EQ(e.offsetMs, 20);
    EXPECT_NEAR(e.spreadMs, 5.0, 1e-9);
}

TEST(OffsetEstimateTest, ASpreadJustPastTheLimitIsRefused) {
    // Alternating +-31 ms about 50: a MAD of 31 ms, within 3 MAD so nothing is dropped.
    std::vector<std::optional<double>> d;
    for (int i = 0; i < 16; ++i) d.push_back(i % 2 ? 81.0 : 19.0);
    const Round wide = Measure(Beats(), Taps(d));
    EXPECT_EQ(wide.kept, 14);
    EXPECT_NEAR(wide.spreadMs, 31.0, 1e-9);
    EXPECT_EQ(Combine(wide, Measure(Beats(), Taps(Steady(0)))).verdict, Verdict::TooUneven);
}

}  // namespace
}  // namespace lumo::offset_estimate
