#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/spline/mesh.h"
#include "engine/spline/spline.h"

namespace engine {

// How a source mesh is laid along a curve.
struct CurveMeshSettings {
    // Percents of the curve the source's z extent is spread over (length-uniform).
    double clipFrom = 0.0;
    double clipTo = 1.0;
    // Cross-section offset in the curve's frame: x sideways (along the curve's right), y up.
    glm::vec2 offset{0.0f};
    // Degrees in the curve's frame, applied after the offset; z turns the cross-section about the
    // curve.
    glm::vec3 crossRotation{0.0f};
    // Degrees, applied to the source mesh before anything else.
    glm::vec3 sourceRotation{0.0f};
    // Applied to the rotated source; x and y size the cross-section.
    glm::vec3 scale{1.0f};
    // Copies of the source laid end to end over the clip range.
    int count = 1;
    // When set, the number of copies keeps each copy close to the source's own length instead.
    bool autoCount = false;

    bool operator==(const CurveMeshSettings&) const = default;
};

// Bends meshes along a spline. Keeps its scratch buffers, and Build() reuses the output's, so
// rebuilding the same shape again (a moving clip range) does not allocate.
class CurveMesh {
public:
    // The source's z axis (after its rotation and scale) runs along the curve from clipFrom to
    // clipTo; its x and y are placed in the curve's frame (right, up) plus the offset, turned by
    // crossRotation. World-space results are then taken through `worldToLocal`. A spline without
    // points gives an empty mesh. Throws std::invalid_argument for inconsistent input.
    void Build(const Spline& spline, const Mesh& source, const CurveMeshSettings& settings, Mesh& out,
               const glm::mat4& worldToLocal = glm::mat4(1.0f));

private:
    std::vector<glm::vec3> positions_;  // source after rotation and scale
    std::vector<glm::vec3> normals_;
    std::vector<float> rings_;          // distinct fractions along z
    std::vector<int> ringOf_;           // each vertex's ring
    std::vector<SplineSample> samples_; // one per ring per copy
};

}  // namespace engine
