/*
 * Pins down the engine's rotation and scalar maths: x is right, y up and z forward, angles are in
 * degrees, and Euler angles act z first, then x, then y. Expected values are written out by hand
 * or built a second way, from single-axis turns or glm matrices, so that a slip in one path shows
 * against the other. Vectors are compared part by part, but quaternions as rotations, since q and
 * -q turn a vector alike.
 */
#include "engine/math/math.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

using engine::math::AngleAxis;
using engine::math::Euler;

constexpr float kTol = 1e-4f;

void ExpectVec(const glm::vec3& expected, const glm::vec3& actual) {
    EXPECT_NEAR(expected.x, actual.x, kTol) << "x";
    EXPECT_NEAR(expected.y, actual.y, kTol) << "y";
    EXPECT_NEAR(expected.z, actual.z, kTol) << "z";
}

// Same rotation whatever the sign of the quaternion.
void ExpectSameRotation(const glm::quat& expected, const glm::quat& actual) {
    // For unit quaternions the dot product is the cosine of half the angle between the two
    // rotations, so it is 1 or -1 when they agree. The cosine is flat there: a tolerance of 1e-4
    // still lets through about 1.6 degrees, which makes ExpectVec the sharper check.
    EXPECT_NEAR(1.0f, std::fabs(glm::dot(expected, actual)), kTol)
        << "expected (" << expected.w << ", " << expected.x << ", " << expected.y << ", " << expected.z << ") got ("
        << actual.w << ", " << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

const glm::vec3 kForward{0, 0, 1};
const glm::vec3 kUp{0, 1, 0};
const glm::vec3 kRight{1, 0, 0};

TEST(MathEuler, SingleAxesTurnTheBasisAsTheEngineDoes) {
    ExpectVec({0, -1, 0}, Euler(90, 0, 0) * kForward);   // pitch down by positive x
    ExpectVec({0, 0, 1}, Euler(90, 0, 0) * kUp);
    ExpectVec({1, 0, 0}, Euler(0, 90, 0) * kForward);    // yaw right by positive y
    ExpectVec({0, 0, -1}, Euler(0, 90, 0) * kRight);
    ExpectVec({0, 1, 0}, Euler(0, 0, 90) * kRight);      // roll by positive z
}

TEST(MathEuler, AppliesZThenXThenY) {
    // Roll 90 then yaw 90: up goes to -x under the roll, then to +z under the yaw.
    ExpectVec({0, 0, 1}, Euler(0, 90, 90) * kUp);
    ExpectVec({1, 0, 0}, Euler(0, 90, 90) * kForward);

    const glm::vec3 cases[] = {{30, 45, 60}, {-20, 170, 5}, {80, -35, 200}, {10, 0, -90}};
    for (const glm::vec3& e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        // In a quaternion product the rightmost factor reaches the vector first, so y * x * z
        // means z, then x, then y.
        ExpectSameRotation(AngleAxis(e.y, kUp) * AngleAxis(e.x, kRight) * AngleAxis(e.z, kForward), Euler(e));
        // The same order built from plain matrices.
        glm::mat4 m(1.0f);
        // glm::rotate multiplies on the right, so the last call made is the first turn applied;
        // the calls therefore run y, x, z.
        m = glm::rotate(m, glm::radians(e.y), kUp);
        m = glm::rotate(m, glm::radians(e.x), kRight);
        m = glm::rotate(m, glm::radians(e.z), kForward);
        const glm::vec3 v{0.3f, -0.7f, 0.5f};
        ExpectVec(glm::vec3(m * glm::vec4(v, 0.0f)), Euler(e) * v);
    }
}

// The angles come back folded into 0 up to 360: -30 as 330, -100 as 260 and 370 as 10. The pitches
// here stay within 90 degrees of level, where a rotation has just one such set of angles.
TEST(MathEuler, ToEulerRoundTrips) {
    struct Case {
        glm::vec3 in, out;
    };
    const Case cases[] = {
        {{30, 45, 60}, {30, 45, 60}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{10, -100, 370}, {10, 260, 10}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        ExpectVec(c.out, engine::math::ToEuler(Euler(c.in)));
    }
    // At straight up or down only the combined turn is defined; it must still be the same rotation.
    for (const glm::vec3& e : {glm::vec3(90, 30, 20), glm::vec3(-90, 10, 50)}) {
        // With pitch at 90 or -90, yaw and roll turn about the same line, so the angles may come
        // back split differently and only the rotations can be compared.
        glm::vec3 back = engine::math::ToEuler(Euler(e));
        ExpectSameRotation(Euler(e), Euler(back));
        for (float a : {back.x, back.y, back.z}) {
            EXPECT_GE(a, 0.0f);
            // The bound is strict because a tiny negative angle plus 360 rounds to exactly 360 in
            // a float.
            EXPECT_LT(a, 360.0f);
        }
    }
}

TEST(MathLookRotation, MapsForwardAndUp) {
    const glm::vec3 dir = glm::normalize(glm::vec3(1, 2, 3));
    glm::quat q = engine::math::LookRotation(dir, kUp);
    ExpectVec(dir, q * kForward);
    glm::vec3 up = q * kUp;
    EXPECT_NEAR(0.0f, glm::dot(up, dir), kTol);
    EXPECT_GT(up.y, 0.0f);  // as close to world up as the forward allows
    // A level right axis together with an upward up axis is what rules out roll.
    EXPECT_NEAR(0.0f, (q * kRight).y, kTol);  // no roll

    // A tilted up rolls the result.
    q = engine::math::LookRotation(kForward, kRight);
    // Here the wanted up is already square to forward, so it is met exactly and not just
    // approached.
    ExpectVec(kForward, q * kForward);
    ExpectVec(kRight, q * kUp);

    ExpectSameRotation(glm::quat(1, 0, 0, 0), engine::math::LookRotation(kForward));
    // The direction needn't be of unit length: five times right gives the same plain yaw of 90.
    ExpectSameRotation(Euler(0, 90, 0), engine::math::LookRotation(kRight * 5.0f));
}

TEST(MathLookRotation, UpParallelToForwardTurnsTheShortestWay) {
    // No usable up: the plain turn from the default forward, without roll.
    for (const glm::vec3& f : {glm::vec3(0, 1, 0), glm::vec3(0, -2, 0), glm::vec3(1, 0, 0)}) {
        SCOPED_TRACE(testing::Message() << f.x << "," << f.y << "," << f.z);
        glm::quat q = engine::math::LookRotation(f, f);
        // The second direction has length 2, which must not leak into the quaternion's own length.
        EXPECT_NEAR(1.0f, glm::length(q), kTol);
        ExpectVec(glm::normalize(f), q * kForward);
        ExpectSameRotation(engine::math::FromToRotation(kForward, f), q);
    }
    // The shortest turn from forward to up is -90 about x, and it carries up round to -z.
    ExpectVec({0, 0, -1}, engine::math::LookRotation(kUp, kUp) * kUp);
    ExpectVec(kUp, engine::math::LookRotation(kUp, glm::vec3(0)) * kForward);
}

TEST(MathSlerp, HalfwayAndClamped) {
    const glm::quat id(1, 0, 0, 0);
    const glm::quat quarter = AngleAxis(90, kUp);
    ExpectSameRotation(AngleAxis(45, kUp), engine::math::Slerp(id, quarter, 0.5f));
    ExpectSameRotation(AngleAxis(22.5f, kUp), engine::math::Slerp(id, quarter, 0.25f));
    // Slerp holds the fraction within 0 to 1, so 2 ends at the target and -1 at the start, while
    // SlerpUnclamped carries on: twice a 90 degree turn is 180.
    ExpectSameRotation(quarter, engine::math::Slerp(id, quarter, 2.0f));
    ExpectSameRotation(id, engine::math::Slerp(id, quarter, -1.0f));
    ExpectSameRotation(AngleAxis(180, kUp), engine::math::SlerpUnclamped(id, quarter, 2.0f));
    // The far sign of the same target still takes the short way.
    ExpectSameRotation(AngleAxis(45, kUp), engine::math::Slerp(id, -quarter, 0.5f));
    EXPECT_NEAR(45.0f, engine::math::Angle(id, engine::math::Slerp(id, quarter, 0.5f)), 1e-2f);
}

TEST(MathScalar, InverseLerpClampsAndHandlesEqualEnds) {
    struct Case {
        float a, b, v, expected;
    };
    // The ends may be given in falling order: from 10 to 0, the value 2.5 lies (2.5 - 10) / (0 -
    // 10) = 0.75 of the way. Equal ends would divide by zero, so the answer is 0 whatever the
    // value.
    const Case cases[] = {
        {0, 10, 5, 0.5f}, {0, 10, -5, 0}, {0, 10, 15, 1}, {10, 0, 2.5f, 0.75f}, {3, 3, 3, 0}, {3, 3, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, engine::math::InverseLerp(c.a, c.b, c.v)) << c.a << " " << c.b << " " << c.v;
    EXPECT_FLOAT_EQ(10.0f, engine::math::Lerp(0, 10, 3));
    EXPECT_FLOAT_EQ(30.0f, engine::math::LerpUnclamped(0, 10, 3));
}

TEST(MathScalar, RoundToIntHalvesToEven) {
    // The halves are exact in a float, so these are true ties: 1.5 and 2.5 both go to 2.
    const std::pair<float, int> cases[] = {{0.5f, 0},  {1.5f, 2},   {2.5f, 2},   {-0.5f, 0}, {-1.5f, -2},
                                           {-2.5f, -2}, {2.4f, 2},  {2.6f, 3},   {-2.6f, -3}, {7.0f, 7}};
    for (auto [v, expected] : cases) EXPECT_EQ(expected, engine::math::RoundToInt(v)) << v;
}

TEST(MathScalar, AngleFolding) {
    // Both ends of the range are kept, and the sign of the input picks which: 540 folds to 180 but
    // -540 to -180.
    const std::pair<float, float> cases[] = {{540, 180}, {-190, 170}, {190, -170}, {180, 180}, {-180, -180},
                                             {720, 0},   {-540, -180}, {45, 45},   {-725, -5}};
    for (auto [in, out] : cases) EXPECT_FLOAT_EQ(out, engine::math::AngleTo180(in)) << in;

    // The plain difference 10 - 350 is -340, which folds to the short way round, 20.
    EXPECT_FLOAT_EQ(20.0f, engine::math::DeltaAngle(350, 10));
    EXPECT_FLOAT_EQ(-20.0f, engine::math::DeltaAngle(10, 350));
}

}  // namespace
