#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/scene/node.h"

// The runner's rig, its procedural clips and its default animator controller.
namespace engine {

// The standard runner rig: part paths under the animated node, parents before children.
namespace runner_rig {
inline constexpr std::string_view kHips = "Hips";
inline constexpr std::string_view kSpine = "Hips/Spine";
inline constexpr std::string_view kHead = "Hips/Spine/Head";
inline constexpr std::string_view kLeftArm = "Hips/Spine/LeftArm";
inline constexpr std::string_view kRightArm = "Hips/Spine/RightArm";
inline constexpr std::string_view kLeftLeg = "Hips/LeftLeg";
inline constexpr std::string_view kRightLeg = "Hips/RightLeg";
}  // namespace runner_rig

struct RunnerRigPart {
    std::string_view path;
    glm::vec3 restPosition;  // local, rest rotation is identity
};
const std::vector<RunnerRigPart>& RunnerRig();
// Makes the rig's nodes under `parent` (which is the animated node) at rest; returns "Hips".
Node* BuildRunnerRig(Node& parent);

// The action names the runner's animator answers as triggers, each with a clip of that name.
const std::vector<std::string>& RunnerActionNames();
// Every clip of the runner: the actions, the three landings that follow the road jumps
// ("Jump_Finish_01" .. "Jump_Finish_03") and "Fly", the loop held while flying.
const std::vector<std::string>& RunnerClipNames();
// The seven test actions "等级0" .. "等级6", one per priority level; each plays an action of its level.
const std::vector<std::string>& RunnerLevelTestNames();

using RunnerClipSet = std::map<std::string, AnimationClipPtr, std::less<>>;
// Fresh clips (not shared with any earlier call), keyed by name.
RunnerClipSet BuildRunnerClips();

inline constexpr std::string_view kRunnerControllerName = "Runner";
// States named after the clips, default "Idle"; a trigger per action (and per level test name)
// from any state; one-shot clips hand over to their loop when they end (hits and turns to "Run",
// the fly clips to "Fly", each road jump to its landing and then "Run", revivals to "Idle").
// The trail rides and the road jumps follow the float "speed" (default 1).
std::shared_ptr<AnimatorController> BuildRunnerAnimatorController(const RunnerClipSet& clips);
std::shared_ptr<AnimatorController> BuildRunnerAnimatorController();

}  // namespace engine
