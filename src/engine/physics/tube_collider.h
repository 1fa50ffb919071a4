#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/scene/object.h"

namespace engine {

class Spline;
class SplineComputer;
class SplineMesh;

// A tube of `radius` around a curve between two percents of it: the volume of a trail, whose start
// moves up as the trail is ridden. The curve's points are world space, so the tube ignores its
// node's transform and the centre; the radius is in world units too.
//
// The curve and clip come from, in this order: a followed SplineMesh (its curve and clip range),
// a set SplineComputer (with this collider's own clip range), the SplineMesh on this node, the
// SplineComputer on this node. Without a curve, or with an empty clip, there is no volume.
class TubeCollider final : public Collider {
public:
    LUMO_COMPONENT(TubeCollider)
    TubeCollider() : Collider(ColliderShape::Tube) {}

    void FollowMesh(SplineMesh* mesh);
    void SetSpline(SplineComputer* spline);

    float radius() const { return radius_; }
    // 0 or more; throws std::invalid_argument otherwise.
    void SetRadius(float radius);
    // Percents clamped to 0..1; a range that runs backwards or is not a number throws
    // std::invalid_argument. Not used while a mesh gives the clip.
    void SetClipRange(double from, double to);
    void SetClipFrom(double from) { SetClipRange(from, clipTo_); }
    double clipFrom() const { return clipFrom_; }
    double clipTo() const { return clipTo_; }

    // The centre line as world points (about one per road unit) from the clip start to the clip
    // end, refreshed when the curve or the clip changed; empty when there is no volume. Valid
    // until the next call.
    std::span<const glm::vec3> centreLine();
    // Bounds of the tube as of the last centreLine().
    const Aabb& bounds() const { return bounds_; }

    void BuildCore(const glm::mat4&, ConvexCore& out) const override { out.count = 0; }
    // Adds "radius", "clipFrom", "clipTo".
    void Fields(FieldVisitor& v) override;

private:
    const Spline* Curve(double& from, double& to) const;

    Weak<SplineMesh> mesh_;
    bool meshSet_ = false;
    Weak<SplineComputer> spline_;
    bool splineSet_ = false;
    float radius_ = 0.5f;
    double clipFrom_ = 0.0;
    double clipTo_ = 1.0;

    // The whole curve at even arc-length steps, remade when the curve changes.
    std::vector<glm::vec3> samples_;
    const Spline* sampledCurve_ = nullptr;
    std::uint64_t sampledVersion_ = 0;
    // The clipped line and what it was made from.
    std::vector<glm::vec3> line_;
    double lineFrom_ = -1.0, lineTo_ = -1.0;
    std::uint64_t lineShape_ = 0;
    Aabb bounds_;
};

}  // namespace engine
