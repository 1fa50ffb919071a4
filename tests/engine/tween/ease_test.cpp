/*
 * Checks the engine's easing functions from two sides. A table pairs some eases with formulas
 * worked in double precision, and one test compares the two at a few inner points. The other test
 * walks the enum by number to check the end values, the clamping outside 0 to 1, and the round
 * trip between an ease and its name.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/tween/ease.h"

namespace {

using engine::tween::Ease;
using engine::tween::Evaluate;

constexpr double kPi = 3.14159265358979323846;

// The textbook curves, written out here independently of the library that computes them.
struct Curve {
    Ease ease;
    double (*formula)(double);
};

const Curve kCurves[] = {
    {Ease::Linear, [](double t) { return t; }},
    {Ease::InSine, [](double t) { return 1 - std::cos(t * kPi / 2); }},
    {Ease::OutSine, [](double t) { return std::sin(t * kPi / 2); }},
    {Ease::InOutSine, [](double t) { return -(std::cos(kPi * t) - 1) / 2; }},
    {Ease::InCirc, [](double t) { return 1 - std::sqrt(1 - t * t); }},
    {Ease::OutCirc, [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
    {Ease::InOutCirc,
     [](double t) {
         // At 0.3 the first half gives (1 - sqrt(0.64)) / 2 = 0.1; 0.5 takes the second half and
         // gives 0.5, where the halves meet.
         return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
     }},
    {Ease::OutQuad, [](double t) { return 1 - (1 - t) * (1 - t); }},
};

TEST(Ease, NamedCurvesMatchTheirFormulas) {
    for (const Curve& c : kCurves) {
        SCOPED_TRACE(std::string(engine::tween::EaseName(c.ease)));
        EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f);
        for (double t : {0.3, 0.5, 0.8}) EXPECT_NEAR(Evaluate(c.ease, static_cast<float>(t)), c.formula(t), 1e-5) << t;
    }
}

TEST(Ease, EveryCurveHasExactEndsAndANameThatParsesBack) {
    // Visits 0 up to InOutBounce, so an ease numbered after it would go unchecked.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const auto e = static_cast<Ease>(i);
        SCOPED_TRACE(std::string(engine::tween::EaseName(e)));
        EXPECT_EQ(Evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(e, 1.0f), 1.0f);
        EXPECT_EQ(Evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(e, 1.5f), 1.0f);
        EXPECT_EQ(engine::tween::ParseEase(engine::tween::EaseName(e)), e);
    }
    EXPECT_EQ(engine::tween::kDefaultEase, Ease::OutQuad);
    EXPECT_FALSE(engine::tween::ParseEase("OutCircle").has_value());
}

}  // namespace
