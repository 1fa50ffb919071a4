/*
 * Keyframe curves are tried alone first, with straight and with smooth interpolation. Then a curve
 * goes into a clip under a part's path and is sampled back as a pose at a wrapped time. The rest
 * covers the clip's events, which must lie within its length and are kept in time order, and the
 * independence of a clone.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/anim/animation_clip.h"
#include "engine/math/math.h"

namespace {

using engine::AnimationClip;
using engine::CurveInterpolation;
using engine::Vec3Curve;

TEST(Vec3Curve, LinearAndHermiteSampling) {
    Vec3Curve linear(CurveInterpolation::Linear);
    // Sorted by time, x falls from 10 to 0 and then y climbs to 4: t=0.25 gives 10 * 0.75 = 7.5,
    // t=1.5 gives 4 / 2 = 2, and times outside hold the nearest key.
    linear.Key(1, {0, 0, 0}).Key(0, {10, 0, 0}).Key(2, {0, 4, 0});  // out of order on purpose
    struct Case {
        float t;
        glm::vec3 v;
    };
    for (Case c : {Case{-1, {10, 0, 0}}, Case{0.25f, {7.5f, 0, 0}}, Case{1.5f, {0, 2, 0}}, Case{9, {0, 4, 0}}}) {
        glm::vec3 got = linear.Evaluate(c.t);
        EXPECT_NEAR(glm::length(got - c.v), 0, 1e-5) << "t=" << c.t;
    }

    // Hermite through the keys, smooth at an interior key, flat at the ends.
    Vec3Curve smooth;
    smooth.Key(0, {0, 0, 0}).Key(1, {1, 0, 0}).Key(2, {2, 0, 0});
    EXPECT_FLOAT_EQ(1.0f, smooth.Evaluate(1).x);
    EXPECT_FLOAT_EQ(1.0f, smooth.keys()[1].outTangent.x);
    EXPECT_FLOAT_EQ(0.0f, smooth.keys()[0].outTangent.x);
    // Halfway, h01 is 0.5 and h11 is -0.125, so with m1 = 1 the value is 0.375.
    EXPECT_NEAR(0.5f * 0.5f * (3 - 2 * 0.5f) + (0.125f - 0.25f), smooth.Evaluate(0.5f).x, 1e-5);  // h01 + h11*m1
    const float e = 1e-3f;  // no kink at the interior key
    EXPECT_NEAR((smooth.Evaluate(1) - smooth.Evaluate(1 - e)).x / e, (smooth.Evaluate(1 + e) - smooth.Evaluate(1)).x / e, 1e-2);

    // Explicit tangents are kept when keys are added around them.
    Vec3Curve given;
    given.Key({0, {0, 0, 0}, {}, {3, 0, 0}}).Key(1, {0, 0, 0});
    EXPECT_FLOAT_EQ(3.0f, given.keys()[0].outTangent.x);
    // Both keys are 0, so only the given tangent of 3 can lift the curve here.
    EXPECT_GT(given.Evaluate(0.1f).x, 0.0f);
}

TEST(AnimationClip, SamplesPartsWrapsTimeAndRefusesBadInput) {
    AnimationClip clip("Wave", 2.0f, true);
    Vec3Curve rot(CurveInterpolation::Linear);
    rot.Key(0, {0, 0, 0}).Key(2, {0, 90, 0});
    clip.SetRotationCurve("Body/Arm", rot);
    const engine::PartCurves* part = clip.FindCurves("Body/Arm");
    ASSERT_NE(nullptr, part);
    // A part is found by its whole path; a parent's path does not match.
    EXPECT_EQ(nullptr, clip.FindCurves("Body"));
    engine::PartPose pose = clip.SamplePart(*part, clip.WrapTime(3.0));  // 1 s into the second cycle
    EXPECT_FALSE(pose.position);
    ASSERT_TRUE(pose.rotation);
    EXPECT_NEAR(45.0f, engine::math::Angle(*pose.rotation, glm::quat(1, 0, 0, 0)), 1e-3);
    clip.SetLoop(false);
    EXPECT_FLOAT_EQ(2.0f, clip.WrapTime(3.0));

    EXPECT_THROW(AnimationClip("Zero", 0.0f), std::invalid_argument);
    EXPECT_THROW(clip.AddEvent({2.5f, "Late", 0}), std::invalid_argument);
    EXPECT_THROW(clip.AddEvent({-0.1f, "Early", 0}), std::invalid_argument);
    clip.AddEvent({2.0f * 1.000001f, "End", 0});  // length x normalised 1, rounded up a hair
    // The time is snapped to the length: left as given it would be 8 float steps off, and
    // EXPECT_FLOAT_EQ allows 4.
    EXPECT_FLOAT_EQ(2.0f, clip.events().back().time);
    clip.AddEvent({0.5f, "A", 0});
    clip.AddEvent({0.5f, "B", 0});
    // Both sort ahead of "End", though added after it, and events at the same time keep the order
    // they were added in.
    EXPECT_EQ("A", clip.events()[0].functionName);
    EXPECT_EQ("B", clip.events()[1].functionName);
}

TEST(AnimationClip, CloneKeepsTheNameAndIsIndependent) {
    auto clip = std::make_shared<AnimationClip>("Run", 0.6f, true);
    clip->AddEvent({0.3f, "Step", 1});
    auto copy = clip->Clone();
    EXPECT_EQ("Run", copy->name());
    copy->AddEvent({0.6f, "End", 2});
    copy->SetLength(1.0f);
    EXPECT_EQ(1u, clip->events().size());
    EXPECT_FLOAT_EQ(0.6f, clip->length());
}

}  // namespace
