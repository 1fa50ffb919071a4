/*
 * Turns playback times into events and node poses for the players that share it. CrossedEvents
 * works on unwrapped time and lists what an advance passed; SendEvent delivers one event to the
 * receiving components of a node. PoseBinding keeps one record per animated path, with the rest
 * pose taken before its own first write, and Apply rewrites the found parts from rest, clips and
 * blend on each call.
 */
#include "engine/anim/clip_playback.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/anim/animation_event_receiver.h"
#include "engine/math/math.h"
#include "engine/scene/small_list.h"

namespace engine::detail {

void CrossedEvents(const AnimationClip& clip, double from, double to, bool includeStart,
                   std::vector<AnimationEvent>& out) {
    if (clip.events().empty() || to < from || (to == from && !includeStart)) return;
    auto inWindow = [&](double t) { return (includeStart ? t >= from : t > from) && t <= to; };
    const double len = clip.length();
    if (!clip.loop()) {
        for (const AnimationEvent& e : clip.events())
            if (inWindow(e.time)) out.push_back(e);
        return;
    }
    // Also catches a looping clip of length zero, since the span is at least 0 here, so the
    // division below never sees a zero length.
    if (to - from >= len) {
        for (const AnimationEvent& e : clip.events()) out.push_back(e);
        return;
    }
    // Less than a cycle touches at most the cycle `from` lies in and the next one.
    const double first = std::floor(from / len);
    // For a 1.2 s clip moving from 1.0 to 1.5, k is 0 then 1, and an event at 0.2 is tested at 0.2
    // and 1.4; only the second lies in the window.
    for (double k = first; k <= first + 1; ++k)
        for (const AnimationEvent& e : clip.events())
            if (inWindow(k * len + e.time)) out.push_back(e);
}

void SendEvent(Node& node, const AnimationEvent& event) {
    // Receivers may add or remove components while handling, so collect them first.
    SmallList<std::pair<Weak<Component>, IAnimationEventReceiver*>, 4> receivers;
    for (std::size_t i = 0; i < node.componentCount(); ++i) {
        Component* c = node.component(i);
        if (auto* r = dynamic_cast<IAnimationEventReceiver*>(c)) receivers.push_back({c, r});
    }
    if (receivers.empty()) {
        spdlog::debug("animation event '{}' on '{}' has no receiver", event.functionName, node.name());
        return;
    }
    receivers.ForEach([&](auto& entry) {
        auto& [alive, receiver] = entry;
        // The receiver is a raw pointer, so the weak handle beside it is checked first; an earlier
        // receiver may have destroyed this component.
        if (alive && !alive->destroyPending()) receiver->OnAnimationEvent(event.functionName, event.intParameter);
    });
}

void PoseBinding::Bind(Node& root, const AnimationClip* clip) {
    if (!clip) return;
    for (const PartCurves& curves : clip->curves()) {
        bool known = false;
        for (const Part& p : parts_)
            if (p.path == curves.path) { known = true; break; }
        if (known) continue;
        Part part;
        part.path = curves.path;
        if (Node* n = root.Find(curves.path)) {
            part.node = n;
            part.restPosition = n->localPosition();
            part.restRotation = n->localRotation();
            part.restScale = n->localScale();
        } else {
            // The part is recorded even without a node, so the search and the log line are not
            // repeated until Reset.
            part.missing = true;
            spdlog::debug("clip '{}' animates '{}', which '{}' does not have", clip->name(), curves.path, root.name());
        }
        parts_.push_back(std::move(part));
    }
}

void PoseBinding::Apply(Node& root, const Layer& a, const Layer& b, float weight) {
    Bind(root, a.clip);
    Bind(root, b.clip);
    const bool blend = b.clip && weight > 0.0f;
    for (Part& part : parts_) {
        Node* n = part.node.get();
        if (!n) continue;
        glm::vec3 pos = part.restPosition;
        glm::quat rot = part.restRotation;
        glm::vec3 scale = part.restScale;
        if (a.clip)
            if (const PartCurves* c = a.clip->FindCurves(part.path)) {
                PartPose pose = a.clip->SamplePart(*c, a.time);
                if (pose.position) pos = *pose.position;
                if (pose.rotation) rot = *pose.rotation;
                if (pose.scale) scale = *pose.scale;
            }
        if (blend) {
            // A clip without a curve for the part contributes the rest value. With `a` at y 0.6,
            // no curve in `b`, rest y 1.0 and weight 0.25, the result is 0.7.
            glm::vec3 posB = part.restPosition;
            glm::quat rotB = part.restRotation;
            glm::vec3 scaleB = part.restScale;
            if (const PartCurves* c = b.clip->FindCurves(part.path)) {
                PartPose pose = b.clip->SamplePart(*c, b.time);
                if (pose.position) posB = *pose.position;
                if (pose.rotation) rotB = *pose.rotation;
                if (pose.scale) scaleB = *pose.scale;
            }
            pos = math::LerpUnclamped(pos, posB, weight);
            rot = math::Slerp(rot, rotB, weight);
            scale = math::LerpUnclamped(scale, scaleB, weight);
        }
        n->SetLocalPosition(pos);
        n->SetLocalRotation(rot);
        n->SetLocalScale(scale);
    }
}

// Restoring comes before forgetting: the next Bind takes whatever pose the nodes hold as their
// rest pose, so an animated pose left behind would become it.
void PoseBinding::Reset() {
    for (Part& part : parts_)
        if (Node* n = part.node.get()) {
            n->SetLocalPosition(part.restPosition);
            n->SetLocalRotation(part.restRotation);
            n->SetLocalScale(part.restScale);
        }
    parts_.clear();
}

}  // namespace engine::detail
