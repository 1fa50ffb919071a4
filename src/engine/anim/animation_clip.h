#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/vec3_curve.h"

namespace engine {

// A call made when playback crosses `time` (seconds into the clip): `functionName` is handed to
// the event receivers on the animated node with `intParameter`.
struct AnimationEvent {
    float time = 0.0f;
    std::string functionName;
    int intParameter = 0;
};

// The curves of one body part, named by its slash path under the animated node ("Hips/Spine").
// Rotations are keyed as Euler degrees (z, then x, then y) so a swing past 180 degrees keys plainly.
struct PartCurves {
    std::string path;
    std::optional<Vec3Curve> position;
    std::optional<Vec3Curve> rotation;
    std::optional<Vec3Curve> scale;
};

// One part's sampled local pose; a channel the clip does not animate is absent.
struct PartPose {
    std::optional<glm::vec3> position;
    std::optional<glm::quat> rotation;
    std::optional<glm::vec3> scale;
};

// A keyframed motion of named body parts with events. Clips are shared assets: everything that
// plays one holds it through std::shared_ptr, so a change to a clip shows in every player of it.
// Clone makes a private copy (same name) for per-instance changes such as added events.
class AnimationClip {
public:
    // The length must be positive and finite (std::invalid_argument otherwise).
    AnimationClip(std::string name, float length, bool loop = false);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    float length() const { return length_; }
    void SetLength(float length);
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }

    // Events, kept in time order (equal times keep the order they were added in). The time must
    // lie within 0 .. length (std::invalid_argument naming the clip otherwise).
    const std::vector<AnimationEvent>& events() const { return events_; }
    void AddEvent(AnimationEvent event);
    void SetEvents(std::vector<AnimationEvent> events);
    void ClearEvents() { events_.clear(); }

    // Curves by part path; setting a channel again replaces it.
    void SetPositionCurve(std::string_view path, Vec3Curve curve);
    void SetRotationCurve(std::string_view path, Vec3Curve curve);
    void SetScaleCurve(std::string_view path, Vec3Curve curve);
    const std::vector<PartCurves>& curves() const { return curves_; }
    const PartCurves* FindCurves(std::string_view path) const;

    // Clip time of a playback time: wrapped for looping clips, clamped to 0 .. length otherwise.
    float WrapTime(double time) const;
    // The pose of one part at clip time `time` (not wrapped here).
    PartPose SamplePart(const PartCurves& part, float time) const;

    std::shared_ptr<AnimationClip> Clone() const { return std::make_shared<AnimationClip>(*this); }

private:
    PartCurves& CurvesFor(std::string_view path);

    std::string name_;
    float length_;
    bool loop_;
    std::vector<AnimationEvent> events_;
    std::vector<PartCurves> curves_;
};

using AnimationClipPtr = std::shared_ptr<AnimationClip>;

}  // namespace engine
