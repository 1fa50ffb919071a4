/*
 * Builds the state graph that an Animator plays, and lets a wrapper swap clips without touching
 * that graph. The methods that add states, parameters and transitions throw std::invalid_argument
 * on a mistake, so a state must be added before a transition can lead to it. Transitions name
 * their target, while the default state is kept as an index. AnimatorOverrideController keeps a
 * table from original clip to replacement and consults it in ClipFor, which is where players get
 * their clips.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace engine {

// Lists clips in state order, each one once. They are compared by pointer, so two different clips
// with the same name both appear.
std::vector<AnimationClipPtr> RuntimeAnimatorController::animationClips() const {
    std::vector<AnimationClipPtr> out;
    std::set<const AnimationClip*> seen;
    for (const AnimatorState& s : graph().states()) {
        AnimationClipPtr clip = ClipFor(s);
        if (clip && seen.insert(clip.get()).second) out.push_back(std::move(clip));
    }
    return out;
}

AnimatorState& AnimatorController::AddState(std::string name, AnimationClipPtr motion) {
    if (name.empty()) throw std::invalid_argument("controller '" + this->name() + "': a state needs a name");
    if (FindState(name)) throw std::invalid_argument("controller '" + this->name() + "' already has a state '" + name + "'");
    states_.push_back(AnimatorState{std::move(name), std::move(motion), 1.0f, {}, {}});
    // The first state added is the default until SetDefaultState picks another.
    if (default_ < 0) default_ = 0;
    // Adding another state may move the stored ones, so use the reference before the next
    // AddState.
    return states_.back();
}

void AnimatorController::SetDefaultState(std::string_view name) {
    int i = StateIndex(name);
    if (i < 0) throw std::invalid_argument("controller '" + this->name() + "' has no state '" + std::string(name) + "'");
    // An index stays right when states_ grows and moves its elements; a pointer would not.
    default_ = i;
}

const AnimatorState* AnimatorController::defaultState() const { return default_ < 0 ? nullptr : &states_[default_]; }

int AnimatorController::StateIndex(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

const AnimatorState* AnimatorController::FindState(std::string_view name) const {
    int i = StateIndex(name);
    return i < 0 ? nullptr : &states_[i];
}

AnimatorState& AnimatorController::state(std::string_view name) {
    int i = StateIndex(name);
    if (i < 0) throw std::invalid_argument("controller '" + this->name() + "' has no state '" + std::string(name) + "'");
    return states_[i];
}

// Floats and triggers share one set of names. Adding a float again replaces its default.
void AnimatorController::AddFloat(std::string name, float defaultValue) {
    if (HasTrigger(name)) throw std::invalid_argument("controller '" + this->name() + "': '" + name + "' is already a trigger");
    floats_[std::move(name)] = defaultValue;
}

void AnimatorController::AddTrigger(std::string name) {
    if (HasFloat(name)) throw std::invalid_argument("controller '" + this->name() + "': '" + name + "' is already a float");
    // Repeating a name does nothing, which Check relies on when several transitions use the same
    // trigger.
    if (!HasTrigger(name)) triggers_.push_back(std::move(name));
}

bool AnimatorController::HasTrigger(std::string_view name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

void AnimatorController::SetSpeedParameter(std::string_view stateName, std::string parameter) {
    AnimatorState& s = state(stateName);
    // A new parameter starts at 1 and so leaves the speed as it was; an existing one keeps its
    // default. If the name is a trigger, AddFloat throws before the state is changed.
    if (!HasFloat(parameter)) AddFloat(parameter, 1.0f);
    s.speedParameter = std::move(parameter);
}

void AnimatorController::Check(const AnimatorTransition& t, std::string_view from) {
    std::string where = "controller '" + name() + "', transition from " + std::string(from);
    if (StateIndex(t.to) < 0) throw std::invalid_argument(where + " to unknown state '" + t.to + "'");
    // With neither condition the transition would be ready on every step.
    if (t.trigger.empty() && !t.hasExitTime) throw std::invalid_argument(where + " to '" + t.to + "' has neither a trigger nor an exit time");
    // Written as a negation so that a NaN duration is refused too.
    if (!(t.duration >= 0.0f)) throw std::invalid_argument(where + " to '" + t.to + "' has a negative fade");
    // Comes last, so a transition refused above registers no trigger.
    if (!t.trigger.empty()) AddTrigger(t.trigger);
}

void AnimatorController::AddAnyStateTransition(AnimatorTransition transition) {
    Check(transition, "any state");
    anyState_.push_back(std::move(transition));
}

void AnimatorController::AddTransition(std::string_view from, AnimatorTransition transition) {
    AnimatorState& s = state(from);
    Check(transition, "'" + std::string(from) + "'");
    s.transitions.push_back(std::move(transition));
}

// The base class is initialised before the pointer is moved into base_, so its name can still be
// read. A null controller gets an empty name here and is refused in the body.
AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<RuntimeAnimatorController> controller)
    : RuntimeAnimatorController(controller ? controller->name() + " (overrides)" : ""), base_(std::move(controller)) {
    if (!base_) throw std::invalid_argument("an override controller needs a controller to wrap");
}

// The table is keyed by address, and the entry also holds the original, so that address cannot
// pass to another clip while the override exists. A null replacement removes the override.
void AnimatorOverrideController::SetOverride(const AnimationClipPtr& original, AnimationClipPtr replacement) {
    if (!original) throw std::invalid_argument("override controller '" + name() + "': no original clip given");
    if (!replacement)
        overrides_.erase(original.get());
    else
        overrides_[original.get()] = {original, std::move(replacement)};
}

// Searches the wrapped controller's clips, not the replacements made here, and overrides the first
// one with that name.
void AnimatorOverrideController::SetOverride(std::string_view originalName, AnimationClipPtr replacement) {
    for (auto& clip : base_->animationClips())
        if (clip->name() == originalName) return SetOverride(clip, std::move(replacement));
    throw std::invalid_argument("override controller '" + name() + "': the wrapped controller has no clip '" +
                                std::string(originalName) + "'");
}

AnimationClipPtr AnimatorOverrideController::GetOverride(const AnimationClipPtr& original) const {
    auto it = overrides_.find(original.get());
    return it == overrides_.end() ? nullptr : it->second.second;
}

// Lists every clip of the wrapped controller; the second of a pair is null where nothing replaces
// it.
std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>> AnimatorOverrideController::GetOverrides() const {
    std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>> out;
    for (auto& clip : base_->animationClips()) out.emplace_back(clip, GetOverride(clip));
    return out;
}

// The wrapped controller answers first and its answer is the key here. If it turns clip A into B,
// an override in this table must be set on B to take effect.
AnimationClipPtr AnimatorOverrideController::ClipFor(const AnimatorState& state) const {
    AnimationClipPtr clip = base_->ClipFor(state);
    if (!clip) return clip;
    auto it = overrides_.find(clip.get());
    return it == overrides_.end() ? clip : it->second.second;
}

}  // namespace engine
