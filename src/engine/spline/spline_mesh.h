#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/spline/curve_mesh.h"
#include "engine/spline/mesh.h"
#include "engine/spline/spline_computer.h"

namespace engine {

// A mesh bent along a curve between two percents of it (the clip range). The result is in this
// node's local space and follows the curve: it is rebuilt at late update whenever the curve, the
// settings or the node's transform changed, and at once by SetClipRange and Rebuild.
class SplineMesh final : public Component {
public:
    LUMO_COMPONENT(SplineMesh)

    // The curve to follow; while none is set, the SplineComputer on this node.
    void SetSpline(SplineComputer* spline);
    SplineComputer* spline() const;

    // Validated; null clears the result.
    void SetSourceMesh(std::shared_ptr<const Mesh> mesh);
    const std::shared_ptr<const Mesh>& sourceMesh() const { return source_; }

    // Percents clamped to 0..1; a range that runs backwards or is not a number throws
    // std::invalid_argument. Rebuilds at once.
    void SetClipRange(double from, double to);
    void SetClipFrom(double from) { SetClipRange(from, settings_.clipTo); }
    void SetClipTo(double to) { SetClipRange(settings_.clipFrom, to); }
    double clipFrom() const { return settings_.clipFrom; }
    double clipTo() const { return settings_.clipTo; }

    void SetOffset(const glm::vec2& offset);
    void SetCrossRotation(const glm::vec3& degrees);
    void SetSourceRotation(const glm::vec3& degrees);
    void SetScale(const glm::vec3& scale);
    void SetCount(int copies);  // 1 or more
    void SetAutoCount(bool on);
    const CurveMeshSettings& settings() const { return settings_; }

    void Rebuild();
    const Mesh& mesh() const { return mesh_; }
    // Bumped on every rebuild, so a renderer knows when to upload again.
    std::uint64_t meshVersion() const { return meshVersion_; }

    void Start() override;
    void LateUpdate() override;
    // Settings, and the source mesh inline: "meshVertices", "meshNormals", "meshUvs" (u, v pairs),
    // "meshTriangles".
    void Fields(FieldVisitor& v) override;

private:
    bool Stale() const;
    glm::mat4 WorldToLocal() const;

    Weak<SplineComputer> spline_;
    bool splineSet_ = false;
    std::shared_ptr<const Mesh> source_;
    CurveMeshSettings settings_;
    CurveMesh builder_;
    Mesh mesh_;
    std::uint64_t meshVersion_ = 0;

    bool dirty_ = true;
    const SplineComputer* builtSpline_ = nullptr;
    std::uint64_t builtSplineVersion_ = 0;
    glm::mat4 builtWorldToLocal_{1.0f};
};

}  // namespace engine
