/*
 * Stores a clip's length, events and per-part curves, and works out the pose of a part at a given
 * time. Lengths and events are checked on the way in and a bad one throws. A player first turns
 * its running time into clip time with WrapTime, then hands that to SamplePart together with the
 * curves of one part.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/math/math.h"

namespace engine {

AnimationClip::AnimationClip(std::string name, float length, bool loop)
    : name_(std::move(name)), length_(1.0f), loop_(loop) {
    // A bad length throws out of the constructor; name_ is already set by then, which the message
    // needs.
    SetLength(length);
}

void AnimationClip::SetLength(float length) {
    // The negated comparison also catches NaN. Zero is refused because WrapTime divides by the
    // length in fmod.
    if (!(length > 0.0f) || !std::isfinite(length))
        throw std::invalid_argument("clip '" + name_ + "': length " + std::to_string(length) +
                                    " is not a positive number of seconds");
    length_ = length;
}

void AnimationClip::AddEvent(AnimationEvent event) {
    // Length times a normalised 1 may round a hair past the end; that still means the end.
    if (event.time > length_ && event.time <= length_ * (1.0f + 1e-5f)) event.time = length_;
    if (!(event.time >= 0.0f) || event.time > length_)
        throw std::invalid_argument("clip '" + name_ + "': event '" + event.functionName + "' at " +
                                    std::to_string(event.time) + " s lies outside 0 .. " +
                                    std::to_string(length_) + " s");
    // Finds the first strictly later event, so a new event at 1 s among 0, 1, 1, 2 goes in just
    // before the 2.
    auto it = std::upper_bound(events_.begin(), events_.end(), event.time,
                               [](float t, const AnimationEvent& e) { return t < e.time; });
    events_.insert(it, std::move(event));
}

void AnimationClip::SetEvents(std::vector<AnimationEvent> events) {
    // AddEvent works on events_ itself, so the old list is set aside while the new one is built.
    // If one event is refused, the old list comes back whole.
    std::vector<AnimationEvent> old;
    old.swap(events_);
    try {
        for (auto& e : events) AddEvent(std::move(e));
    } catch (...) {
        events_.swap(old);
        throw;
    }
}

PartCurves& AnimationClip::CurvesFor(std::string_view path) {
    for (auto& c : curves_)
        if (c.path == path) return c;
    // The reference lasts only until another part is added, so the setters assign through it at
    // once.
    curves_.push_back(PartCurves{std::string(path), std::nullopt, std::nullopt, std::nullopt});
    return curves_.back();
}

void AnimationClip::SetPositionCurve(std::string_view path, Vec3Curve curve) { CurvesFor(path).position = std::move(curve); }
void AnimationClip::SetRotationCurve(std::string_view path, Vec3Curve curve) { CurvesFor(path).rotation = std::move(curve); }

void AnimationClip::SetScaleCurve(std::string_view path, Vec3Curve curve) { CurvesFor(path).scale = std::move(curve); }

const PartCurves* AnimationClip::FindCurves(std::string_view path) const {
    for (auto& c : curves_)
        if (c.path == path) return &c;
    return nullptr;
}

float AnimationClip::WrapTime(double time) const {
    if (loop_) {
        // With a length of 2, time 5 gives 1 and -0.5 gives 1.5. Exactly 2 wraps to 0 here but
        // stays 2 in a clip that does not loop.
        double t = std::fmod(time, static_cast<double>(length_));
        if (t < 0) t += length_;
        return static_cast<float>(t);
    }
    return static_cast<float>(std::clamp(time, 0.0, static_cast<double>(length_)));
}

PartPose AnimationClip::SamplePart(const PartCurves& part, float time) const {
    PartPose pose;
    // A curve set without keys leaves its channel absent, as if it had not been set.
    if (part.position && !part.position->empty()) pose.position = part.position->Evaluate(time);
    if (part.rotation && !part.rotation->empty()) pose.rotation = math::Euler(part.rotation->Evaluate(time));
    if (part.scale && !part.scale->empty()) pose.scale = part.scale->Evaluate(time);
    return pose;
}

}  // namespace engine
