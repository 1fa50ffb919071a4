/*
 * Checks that seeded draws repeat exactly and that Range and Value keep to their bounds. The
 * generator's state is shared through static calls, so a test seeds it first and its draws are the
 * same on every run.
 */
#include "engine/random/random.h"

#include <climits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::Random;

// Mixes the three kinds of draw, so a difference in how one kind uses up the generator shifts what
// follows. double holds both the int and the float values exactly.
std::vector<double> Draws() {
    std::vector<double> out;
    for (int i = 0; i < 50; ++i) {
        out.push_back(Random::Range(0, 1000));
        out.push_back(Random::Range(-5.0f, 5.0f));
        out.push_back(Random::Value());
    }
    return out;
}

TEST(Random, SameSeedSameSequence) {
    Random::Seed(1234);
    EXPECT_EQ(1234u, Random::seed());
    const auto first = Draws();
    Random::Seed(1234);
    EXPECT_EQ(first, Draws());
    Random::Seed(1235);
    EXPECT_NE(first, Draws());
}

TEST(Random, IntegerRangesStayInsideAndReachBothEnds) {
    Random::Seed(7);
    struct Case {
        int min, max;
    };
    // max is exclusive for ints: {10, 11} can give 10 alone, and {-3, 3} has 6 values.
    for (Case c : {Case{0, 4}, Case{-3, 3}, Case{10, 11}}) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        EXPECT_EQ(static_cast<std::size_t>(c.max - c.min), seen.size()) << c.min << ".." << c.max;
    }
    // The whole int range must not overflow the span.
    bool negative = false, positive = false;
    // INT_MAX - INT_MIN is 2^32 - 1, too large for an int.
    for (int i = 0; i < 200; ++i) {
        int v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        (v < 0 ? negative : positive) = true;
    }
    EXPECT_TRUE(negative && positive);
    // An empty or reversed int range gives min.
    EXPECT_EQ(5, Random::Range(5, 5));
    EXPECT_EQ(5, Random::Range(5, 3));
}

TEST(Random, FloatRangesAreInclusive) {
    Random::Seed(99);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 5000; ++i) {
        float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        float r = Random::Range(2.0f, 3.0f);
        ASSERT_GE(r, 2.0f);
        ASSERT_LE(r, 3.0f);
        float reversed = Random::Range(3.0f, -1.0f);
        ASSERT_GE(reversed, -1.0f);
        ASSERT_LE(reversed, 3.0f);
    }
    // Spread over the whole interval, not bunched at one end.
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
    EXPECT_EQ(4.5f, Random::Range(4.5f, 4.5f));
}

}  // namespace
