#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animation_event_receiver.h"
#include "engine/anim/animator.h"
#include "engine/scene/node.h"

namespace lumo::test {

// Records the clip events that reach its node.
struct EventRecorder final : engine::Component, engine::IAnimationEventReceiver {
    std::vector<std::pair<std::string, int>> calls;
    void OnAnimationEvent(std::string_view function, int parameter) override { calls.emplace_back(function, parameter); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& c : calls) out.push_back(c.first);
        return out;
    }
};

// A clip with a key on "Arm" rotating 0 -> 90 degrees about z over its length.
inline engine::AnimationClipPtr ArmClip(std::string name, float length, bool loop = false) {
    auto clip = std::make_shared<engine::AnimationClip>(std::move(name), length, loop);
    engine::Vec3Curve c(engine::CurveInterpolation::Linear);
    c.Key(0, {0, 0, 0}).Key(length, {0, 0, 90});
    clip->SetRotationCurve("Arm", c);
    return clip;
}

}  // namespace lumo::test
