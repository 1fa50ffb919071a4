/*
 * Turns a stretch of a curve into a world-space polyline and the box around it at the tube's
 * radius. Curve picks the source and clip afresh on each centreLine call, since a mesh or
 * component can vanish in between. centreLine then works in two cached stages: samples_ lasts
 * until the curve or its version changes, line_ until the clip or shape version changes too, so
 * moving the clip needs no new sampling.
 */
#include "engine/physics/tube_collider.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/spline/spline.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_mesh.h"

namespace engine {

namespace {
// Chord spacing of the centre line: on a trail bent like the road the chords stray from the curve
// by a few hundredths of a unit.
constexpr double kSpacing = 1.0;
constexpr std::size_t kMaxSegments = 4096;
}  // namespace

void TubeCollider::FollowMesh(SplineMesh* mesh) {
    // The flag outlives the weak pointer, so a mesh that was set and later destroyed still counts
    // as chosen and yields no volume, while passing null hands the choice to the next source.
    mesh_ = mesh;
    meshSet_ = mesh != nullptr;
}

void TubeCollider::SetSpline(SplineComputer* spline) {
    spline_ = spline;
    splineSet_ = spline != nullptr;
}

void TubeCollider::SetRadius(float radius) {
    // Written as a negation so that NaN, for which every ordered comparison is false, is rejected
    // too.
    if (!(radius >= 0.0f) || !std::isfinite(radius))
        throw std::invalid_argument("TubeCollider radius must be a finite length of 0 or more, got " +
                                    std::to_string(radius));
    radius_ = radius;
    Touch();
}

void TubeCollider::SetClipRange(double from, double to) {
    if (std::isnan(from) || std::isnan(to) || from > to)
        throw std::invalid_argument("TubeCollider clip range " + std::to_string(from) + " .. " +
                                    std::to_string(to) + " must run forwards");
    clipFrom_ = std::clamp(from, 0.0, 1.0);
    clipTo_ = std::clamp(to, 0.0, 1.0);
}

const Spline* TubeCollider::Curve(double& from, double& to) const {
    const SplineMesh* mesh = meshSet_ ? mesh_.get() : nullptr;
    if (meshSet_ && !mesh) return nullptr;  // the followed mesh is gone
    const SplineComputer* computer = nullptr;
    if (!mesh) {
        if (splineSet_) {
            computer = spline_.get();
        } else if (node()) {
            mesh = node()->GetComponent<SplineMesh>();
            if (!mesh) computer = node()->GetComponent<SplineComputer>();
        }
    }
    if (mesh) {
        from = mesh->clipFrom();
        to = mesh->clipTo();
        computer = mesh->spline();
    } else {
        from = clipFrom_;
        to = clipTo_;
    }
    if (!computer || computer->spline().pointCount() == 0) return nullptr;
    return &computer->spline();
}

std::span<const glm::vec3> TubeCollider::centreLine() {
    double from = 0.0, to = 0.0;
    const Spline* curve = Curve(from, to);
    // Forgetting the curve forces new samples and a new line next time; otherwise a return to the
    // old clip would match the cache and hand back the emptied line_.
    if (!curve || !(from < to)) {
        line_.clear();
        sampledCurve_ = nullptr;
        return {};
    }
    bool resampled = false;
    if (curve != sampledCurve_ || curve->version() != sampledVersion_) {
        double length = curve->Length();
        auto segments = static_cast<std::size_t>(std::ceil(length / kSpacing));
        // At least one segment, so a curve of zero length does not divide by zero below. A length
        // of 10.2 gives 11 segments and 12 samples.
        segments = std::clamp<std::size_t>(segments, 1, kMaxSegments);
        samples_.resize(segments + 1);
        for (std::size_t i = 0; i <= segments; ++i)
            samples_[i] = curve->Evaluate(static_cast<double>(i) / static_cast<double>(segments)).position;
        line_.reserve(samples_.size() + 2);
        sampledCurve_ = curve;
        sampledVersion_ = curve->version();
        resampled = true;
    }
    if (!resampled && from == lineFrom_ && to == lineTo_ && shapeVersion() == lineShape_) return line_;

    // The ends are exact; between them the even samples.
    const double segments = static_cast<double>(samples_.size() - 1);
    line_.clear();
    line_.push_back(curve->Evaluate(from).position);
    // Samples at the ends are skipped: with 10 segments and a clip of 0.25 to 0.5, first is 3 and
    // the loop adds samples 3 and 4.
    auto first = static_cast<std::size_t>(std::floor(from * segments)) + 1;
    for (std::size_t i = first; i < samples_.size() && static_cast<double>(i) < to * segments; ++i)
        line_.push_back(samples_[i]);
    line_.push_back(curve->Evaluate(to).position);

    bounds_ = Aabb{line_[0], line_[0]};
    for (const auto& p : line_) {
        bounds_.min = glm::min(bounds_.min, p);
        bounds_.max = glm::max(bounds_.max, p);
    }
    bounds_.min -= glm::vec3(radius_);
    bounds_.max += glm::vec3(radius_);
    lineFrom_ = from;
    lineTo_ = to;
    lineShape_ = shapeVersion();
    return line_;
}

void TubeCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    float radius = radius_;
    double from = clipFrom_, to = clipTo_;
    v.Field("radius", radius);
    v.Field("clipFrom", from);
    v.Field("clipTo", to);
    SetRadius(radius);
    SetClipRange(from, to);
}

}  // namespace engine
