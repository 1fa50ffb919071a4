/*
 * Checks points on quadratic and cubic curves, and a path sampled in equal steps.
 */
#include "framework/core/bezier_util.h"

#include <gtest/gtest.h>

namespace framework {
namespace {

TEST(BezierUtilTest, CurvesAndThePathThatLeavesOutTheStart) {
    const glm::vec3 a(0, 0, 0), c(2, 4, 0), b(4, 0, 0);
    EXPECT_EQ(BezierUtil::Bezier2(a, c, b, 0.5f), glm::vec3(2, 2, 0));
    EXPECT_EQ(BezierUtil::Bezier3(a, glm::vec3(0, 4, 0), glm::vec3(4, 4, 0), b, 0.5f), glm::vec3(2, 3, 0));

    const auto path = BezierUtil::Bezier2Path(a, c, b, 30);
    ASSERT_EQ(path.size(), 30u);
    EXPECT_EQ(path.front(), BezierUtil::Bezier2(a, c, b, 1.0f / 30.0f));
    // Point i lies at (i + 1) / 30, so index 14 is the halfway point, 15 / 30.
    EXPECT_EQ(path[14], glm::vec3(2, 2, 0));
    EXPECT_EQ(path.back(), b);
    EXPECT_TRUE(BezierUtil::Bezier2Path(a, c, b, 0).empty());
}

}  // namespace
}  // namespace framework
