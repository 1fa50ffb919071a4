#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace framework {

// Quadratic and cubic Bezier points, and a quadratic curve sampled into points for path tweens.
class BezierUtil {
public:
    static glm::vec3 Bezier2(const glm::vec3& startPos, const glm::vec3& controlPos, const glm::vec3& endPos, float t);
    static glm::vec3 Bezier3(const glm::vec3& startPos, const glm::vec3& controlPos1, const glm::vec3& controlPos2,
                             const glm::vec3& endPos, float t);
    // pointCount points at t = i / pointCount for i = 1 .. pointCount: the start itself is left out,
    // the end is the last point. No points for a count <= 0.
    static std::vector<glm::vec3> Bezier2Path(const glm::vec3& startPos, const glm::vec3& controlPos,
                                              const glm::vec3& endPos, int pointCount);
};

}  // namespace framework
