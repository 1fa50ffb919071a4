#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/animation_clip.h"

namespace engine {

// Leaves a state for `to` when its conditions hold: the trigger (when named) is set, and the
// state's normalised time has reached `exitTime` (when `hasExitTime`). The trigger is consumed.
// `duration` is the cross-fade in seconds (0 cuts).
struct AnimatorTransition {
    std::string to;
    std::string trigger;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    float duration = 0.0f;
};

// A state plays one clip (its motion). Playback runs at `speed`, times the float parameter named
// by `speedParameter` when one is named.
struct AnimatorState {
    std::string name;
    AnimationClipPtr motion;
    float speed = 1.0f;
    std::string speedParameter;
    std::vector<AnimatorTransition> transitions;
};

class AnimatorController;

// What an animator plays: a state machine, possibly seen through clip overrides.
class RuntimeAnimatorController {
public:
    virtual ~RuntimeAnimatorController() = default;
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The state machine underneath (never null).
    virtual const AnimatorController& graph() const = 0;
    // The clip the state plays here, after overrides; null for a state without a motion.
    virtual AnimationClipPtr ClipFor(const AnimatorState& state) const = 0;
    // Every clip played, after overrides, each clip object once, in state order.
    std::vector<AnimationClipPtr> animationClips() const;

protected:
    explicit RuntimeAnimatorController(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

// A single-layer state machine: named states, a default state, transitions from any state (taken
// first) and from each state, trigger and float parameters. Misuse while building (a repeated
// state, a transition to an unknown state or one without a condition) throws std::invalid_argument.
class AnimatorController final : public RuntimeAnimatorController {
public:
    explicit AnimatorController(std::string name = "AnimatorController") : RuntimeAnimatorController(std::move(name)) {}

    // The first state added is the default until SetDefaultState names another.
    AnimatorState& AddState(std::string name, AnimationClipPtr motion);
    void SetDefaultState(std::string_view name);
    const AnimatorState* defaultState() const;
    const std::vector<AnimatorState>& states() const { return states_; }
    const AnimatorState* FindState(std::string_view name) const;
    int StateIndex(std::string_view name) const;  // -1 when missing
    AnimatorState& state(std::string_view name);  // throws when missing

    void AddFloat(std::string name, float defaultValue = 0.0f);
    void AddTrigger(std::string name);
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    bool HasTrigger(std::string_view name) const;
    std::size_t triggerCount() const { return triggers_.size(); }
    bool HasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }

    // Makes the state's playback speed follow a float parameter (declared at 1 when new).
    void SetSpeedParameter(std::string_view state, std::string parameter);
    // Triggers named here are declared as needed.
    void AddAnyStateTransition(AnimatorTransition transition);
    void AddTransition(std::string_view from, AnimatorTransition transition);
    const std::vector<AnimatorTransition>& anyStateTransitions() const { return anyState_; }

    const AnimatorController& graph() const override { return *this; }
    AnimationClipPtr ClipFor(const AnimatorState& state) const override { return state.motion; }

private:
    void Check(const AnimatorTransition& t, std::string_view from);

    std::vector<AnimatorState> states_;
    int default_ = -1;
    std::map<std::string, float, std::less<>> floats_;
    std::vector<std::string> triggers_;
    std::vector<AnimatorTransition> anyState_;
};

// Plays another controller's state machine with some of its clips replaced. Overrides are keyed
// by the clips the wrapped controller plays; an override of null removes the replacement.
class AnimatorOverrideController final : public RuntimeAnimatorController {
public:
    explicit AnimatorOverrideController(std::shared_ptr<RuntimeAnimatorController> controller);

    const std::shared_ptr<RuntimeAnimatorController>& runtimeAnimatorController() const { return base_; }
    void SetOverride(const AnimationClipPtr& original, AnimationClipPtr replacement);
    // By the original clip's name; throws std::invalid_argument when the wrapped controller has
    // no clip of that name.
    void SetOverride(std::string_view originalName, AnimationClipPtr replacement);
    AnimationClipPtr GetOverride(const AnimationClipPtr& original) const;
    // (original, replacement) for every clip of the wrapped controller; replacement null when none.
    std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>> GetOverrides() const;

    const AnimatorController& graph() const override { return base_->graph(); }
    AnimationClipPtr ClipFor(const AnimatorState& state) const override;

private:
    std::shared_ptr<RuntimeAnimatorController> base_;
    std::map<const AnimationClip*, std::pair<AnimationClipPtr, AnimationClipPtr>> overrides_;
};

}  // namespace engine
