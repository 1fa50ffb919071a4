#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace lumo {

// Quadratic and cubic Bezier points, for paths that are not road (the flying diamond icons).
struct BezierUtil {
    static glm::vec3 Bezier2(const glm::vec3& startPos, const glm::vec3& controlPos, const glm::vec3& endPos, float t);
    static glm::vec3 Bezier3(const glm::vec3& startPos, const glm::vec3& controlPos1, const glm::vec3& controlPos2,
                             const glm::vec3& endPos, float t);
    // `pointCount` points at t = i / pointCount for i = 1 .. pointCount; the start is not among them.
    static std::vector<glm::vec3> Bezier2Path(const glm::vec3& startPos, const glm::vec3& controlPos,
                                              const glm::vec3& endPos, int pointCount);
};

}  // namespace lumo
