#pragma once

#include <span>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/spline/spline.h"

namespace engine {

// A curve carried by a scene node. Its points are world-space positions, whatever the node's
// transform.
class SplineComputer final : public Component {
public:
    LUMO_COMPONENT(SplineComputer)

    Spline& spline() { return spline_; }
    const Spline& spline() const { return spline_; }

    void SetPoints(std::span<const SplinePoint> points) { spline_.SetPoints(points); }
    void AppendPoints(std::span<const SplinePoint> points) { spline_.AppendPoints(points); }
    void SetSampleRate(int samplesPerSegment) { spline_.SetSampleRate(samplesPerSegment); }
    void Rebuild() { spline_.Rebuild(); }
    double Length(double from = 0.0, double to = 1.0) const { return spline_.Length(from, to); }
    SplineSample Evaluate(double percent) const { return spline_.Evaluate(percent); }
    double Project(const glm::vec3& point) const { return spline_.Project(point); }

    // "sampleRate", and the points as parallel arrays: "positions", "tangents", "tangents2",
    // "normals", "sizes". Missing handles sit on their point, missing normals point up, missing
    // sizes are 1.
    void Fields(FieldVisitor& v) override;

private:
    Spline spline_;
};

}  // namespace engine
