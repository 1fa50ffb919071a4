#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animation_clip.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"

// Pieces shared by the animator and the single-clip animation component.
namespace engine::detail {

// The events of `clip` crossed when playback moves from `from` to `to` (seconds since the clip
// started, not wrapped), in the order they are met. The window is (from, to], or [from, to] when
// `includeStart` (the first advance after entering, so events at 0 fire). Looping clips repeat
// their events every cycle; an advance spanning a whole cycle or more fires each event once.
void CrossedEvents(const AnimationClip& clip, double from, double to, bool includeStart,
                   std::vector<AnimationEvent>& out);
// Room players keep for the events of one step, made when they wake, so only a step crossing more
// events than this allocates.
inline constexpr std::size_t kCrossedEventRoom = 8;

// Hands each event to the receivers on `node`, in order. Stops early when `stillValid` turns
// false (the player changed state or died inside a receiver).
template <class Valid>
void SendEvents(Node& node, const std::vector<AnimationEvent>& events, Valid&& stillValid);
void SendEvent(Node& node, const AnimationEvent& event);

// The parts a player animates, found by path under its node, each with the pose it had when first
// found (its rest pose). A part that no playing clip animates is written back to rest, so a clip
// never leaves another clip's pose behind.
class PoseBinding {
public:
    struct Layer {
        const AnimationClip* clip = nullptr;
        float time = 0.0f;  // clip time, already wrapped
    };
    // Writes `a` blended towards `b` by `weight` (0 is all `a`; `b.clip` may be null).
    void Apply(Node& root, const Layer& a, const Layer& b, float weight);
    // Puts every found part back at rest and forgets them all.
    void Reset();

private:
    struct Part {
        std::string path;
        Weak<Node> node;
        glm::vec3 restPosition{0.0f};
        glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 restScale{1.0f};
        bool missing = false;
    };
    void Bind(Node& root, const AnimationClip* clip);
    std::vector<Part> parts_;
};

template <class Valid>
void SendEvents(Node& node, const std::vector<AnimationEvent>& events, Valid&& stillValid) {
    for (const AnimationEvent& e : events) {
        SendEvent(node, e);
        if (!stillValid()) return;
    }
}

}  // namespace engine::detail
