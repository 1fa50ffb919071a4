#pragma once

#include <span>

#include <glm/glm.hpp>

namespace engine {

// Whether the convex hulls of two point sets come within `margin` of each other (GJK on the
// hulls; the margin is the two shapes' radii, so spheres and capsules are points and segments
// grown by it). Empty sets never overlap. Allocation-free.
bool ConvexWithin(std::span<const glm::vec3> a, std::span<const glm::vec3> b, float margin);

}  // namespace engine
