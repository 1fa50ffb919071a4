/*
 * Weighs the control points by Bernstein polynomials to get points on quadratic and cubic curves;
 * Bezier2Path calls Bezier2 once per sample.
 */
#include "framework/core/bezier_util.h"

namespace framework {

glm::vec3 BezierUtil::Bezier2(const glm::vec3& startPos, const glm::vec3& controlPos, const glm::vec3& endPos,
                              float t) {
    const float u = 1.0f - t;
    // The weights sum to 1, for example 0.25, 0.5 and 0.25 at t = 0.5. t is not clamped, so values
    // outside 0 to 1 extrapolate the curve.
    return u * u * startPos + 2.0f * t * u * controlPos + t * t * endPos;
}

glm::vec3 BezierUtil::Bezier3(const glm::vec3& startPos, const glm::vec3& controlPos1, const glm::vec3& controlPos2,
                              const glm::vec3& endPos, float t) {
    const float u = 1.0f - t;
    return u * u * u * startPos + 3.0f * t * u * u * controlPos1 + 3.0f * t * t * u * controlPos2 +
           t * t * t * endPos;
}

std::vector<glm::vec3> BezierUtil::Bezier2Path(const glm::vec3& startPos, const glm::vec3& controlPos,
                                               const glm::vec3& endPos, int pointCount) {
    std::vector<glm::vec3> points;
    if (pointCount <= 0) return points;
    points.reserve(static_cast<std::size_t>(pointCount));
    // A pointCount of 4 gives t = 0.25, 0.5, 0.75 and 1; the last division is exact, so the path
    // finishes at endPos.
    for (int i = 1; i <= pointCount; ++i)
        points.push_back(Bezier2(startPos, controlPos, endPos, static_cast<float>(i) / static_cast<float>(pointCount)));
    return points;
}

}  // namespace framework
