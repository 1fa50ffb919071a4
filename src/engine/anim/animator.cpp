/*
 * Runs a controller's state machine for one node. Advance moves time on, sends clip events, may
 * take a transition and writes the pose, in that order. Enter is where a state begins, whether
 * asked for by Play, CrossFade, a transition or a new controller. current_ holds the state playing
 * and source_ the one fading out, while serial_ lets Advance notice that an event receiver
 * switched states under it. The named controller is fetched lazily, which is why
 * ResolveNamedController comes first in so many methods.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/anim/animation_library.h"
#include "engine/time/time.h"

namespace engine {

void Animator::Fields(FieldVisitor& v) {
    v.Field("Controller", controllerName_);
    v.Field("Speed", speed_);
    v.Field("UnscaledTime", unscaledTime_);
}

void Animator::Awake() {
    crossed_.reserve(detail::kCrossedEventRoom);
    ResolveNamedController();
}

void Animator::ResolveNamedController() const {
    if (nameResolved_) return;
    // Set before the lookup, so an unknown name is logged once rather than on every step.
    // SetControllerName clears it to allow another try.
    nameResolved_ = true;
    if (controller_ || controllerName_.empty()) return;
    auto controller = AnimationLibrary::Instance().Controller(controllerName_);
    if (!controller) {
        spdlog::error("Animator on '{}': no animator controller named '{}'", node() ? name() : "", controllerName_);
        return;
    }
    const_cast<Animator*>(this)->SetRuntimeAnimatorController(std::move(controller));
}

const std::shared_ptr<RuntimeAnimatorController>& Animator::runtimeAnimatorController() const {
    ResolveNamedController();
    return controller_;
}

void Animator::Update() { Advance(unscaledTime_ ? Time::unscaledDeltaTime() : Time::deltaTime()); }

// current_ and source_ hold indices into the old controller's states, so both are dropped with it.
// With current_ cleared, Enter starts the default state without a fade. serial_ is bumped here as
// well, because a null controller never reaches Enter and an Advance in progress must still see
// the change.
void Animator::SetRuntimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> controller) {
    nameResolved_ = true;
    controller_ = std::move(controller);
    floats_.clear();
    triggers_.clear();
    fading_ = false;
    current_ = {};
    source_ = {};
    ++serial_;
    if (!controller_) return;
    const AnimatorController& g = controller_->graph();
    floats_ = g.floats();
    triggers_.reserve(g.triggerCount());  // every trigger set at once still fits
    // The default state is an element of states(), so the pointer difference is its index.
    if (const AnimatorState* d = g.defaultState()) Enter(static_cast<int>(d - g.states().data()), 0.0f, 0.0f);
}

int Animator::FindStateOrWarn(std::string_view state, std::string_view caller) const {
    ResolveNamedController();
    if (!controller_) {
        spdlog::warn("Animator.{} on '{}': no controller, cannot play '{}'", caller, node() ? name() : "", state);
        return -1;
    }
    int i = controller_->graph().StateIndex(state);
    if (i < 0)
        spdlog::warn("Animator.{} on '{}': controller '{}' has no state '{}'", caller, node() ? name() : "",
                     controller_->name(), state);
    return i;
}

void Animator::Play(std::string_view state, float normalizedTime) {
    int i = FindStateOrWarn(state, "Play");
    if (i >= 0) Enter(i, 0.0f, normalizedTime);
}

void Animator::CrossFade(std::string_view state, float fadeSeconds, float normalizedTime) {
    int i = FindStateOrWarn(state, "CrossFade");
    if (i >= 0) Enter(i, std::max(0.0f, fadeSeconds), normalizedTime);
}

// Starts a state at normalizedTime times its length: 0.5 of a 2 s clip starts at 1 s, while a
// negative or non-finite value starts at 0. A fade asked for during another fade takes the current
// state as its source and drops the older source.
void Animator::Enter(int state, float fadeSeconds, float normalizedTime) {
    if (fadeSeconds > 0.0f && current_.state >= 0) {
        // Has to happen before current_ is overwritten below.
        source_ = current_;
        fading_ = true;
        fadeElapsed_ = 0.0;
        fadeDuration_ = fadeSeconds;
    } else {
        fading_ = false;
        source_ = {};
    }
    current_.state = state;
    // Asking the controller lets an override replace the clip. This comes before the time is set,
    // since Length reads the clip from current_.
    current_.clip = controller_->ClipFor(controller_->graph().states()[state]);
    current_.time = std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) * Length(current_) : 0.0;
    current_.fresh = true;
    ++serial_;
}

bool Animator::KnownTrigger(std::string_view name, std::string_view caller) const {
    ResolveNamedController();
    if (controller_ && controller_->graph().HasTrigger(name)) return true;
    spdlog::warn("Animator.{} on '{}': controller '{}' has no trigger '{}'", caller, node() ? this->name() : "",
                 controller_ ? controller_->name() : "(none)", name);
    return false;
}

void Animator::SetTrigger(std::string_view name) {
    // A trigger already set is not added twice, so the list holds a name at most once, which the
    // room reserved for it counts on.
    if (!KnownTrigger(name, "SetTrigger") || IsTriggerSet(name)) return;
    triggers_.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) {
    if (!KnownTrigger(name, "ResetTrigger")) return;
    std::erase(triggers_, name);
}

bool Animator::IsTriggerSet(std::string_view name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

void Animator::SetFloat(std::string_view name, float value) {
    ResolveNamedController();
    auto it = floats_.find(name);
    if (it == floats_.end()) {
        spdlog::warn("Animator.SetFloat on '{}': controller '{}' has no float '{}'", node() ? this->name() : "",
                     controller_ ? controller_->name() : "(none)", name);
        return;
    }
    it->second = value;
}

float Animator::GetFloat(std::string_view name) const {
    ResolveNamedController();
    auto it = floats_.find(name);
    if (it != floats_.end()) return it->second;
    spdlog::warn("Animator.GetFloat on '{}': controller '{}' has no float '{}'", node() ? this->name() : "",
                 controller_ ? controller_->name() : "(none)", name);
    return 0.0f;
}

const AnimatorState* Animator::currentState() const {
    ResolveNamedController();
    return controller_ && current_.state >= 0 ? &controller_->graph().states()[current_.state] : nullptr;
}

std::string_view Animator::currentStateName() const {
    const AnimatorState* s = currentState();
    return s ? std::string_view(s->name) : std::string_view();
}

float Animator::normalizedTime() const {
    // A state without a clip counts as 1 s long, so its normalised time equals its seconds.
    return current_.state < 0 ? 0.0f : static_cast<float>(current_.time / Length(current_));
}

// Multiplies the animator's speed, the state's speed and the float the state names: 2, 0.5 and 3
// give 3. A parameter missing from floats_ counts as 1.
double Animator::EffectiveSpeed(const Playing& p) const {
    const AnimatorState& s = controller_->graph().states()[p.state];
    double v = static_cast<double>(speed_) * s.speed;
    if (!s.speedParameter.empty()) {
        auto it = floats_.find(s.speedParameter);
        v *= it == floats_.end() ? 1.0 : it->second;
    }
    // Clips do not play backwards; a speed that is negative or not a number holds the pose.
    return v > 0.0 ? v : 0.0;
}

void Animator::Advance(float seconds) {
    ResolveNamedController();
    // The negated test also turns away NaN. A step of 0 seconds goes through, so transitions are
    // still checked and the pose written while time stands still.
    if (!controller_ || current_.state < 0 || !(seconds >= 0.0f)) return;
    const double dt = seconds;

    const double from = current_.time;
    double step = dt * EffectiveSpeed(current_);
    // An unbounded speed moves one clip length per step rather than to infinity.
    if (!std::isfinite(step)) step = Length(current_);
    current_.time += step;
    // Read and cleared before the receivers run, since one of them may enter a state whose own
    // fresh flag must stay set.
    const bool fresh = current_.fresh;
    current_.fresh = false;

    if (fading_) {
        double sourceStep = dt * EffectiveSpeed(source_);
        source_.time += std::isfinite(sourceStep) ? sourceStep : Length(source_);
        // The fade follows the animator's speed but not the state's. At speed 2 a fade of 0.4 s is
        // over after 0.2 s, and a speed of 0 or less halts it.
        fadeElapsed_ += dt * std::max(0.0f, speed_);
        if (fadeElapsed_ >= fadeDuration_) {
            fading_ = false;
            source_ = {};
        }
    }

    if (current_.clip && node()) {
        // Taken out while the receivers run, in case one of them advances this animator again.
        std::vector<AnimationEvent> crossed = std::move(crossed_);
        crossed.clear();
        detail::CrossedEvents(*current_.clip, from, current_.time, fresh, crossed);
        if (!crossed.empty()) {
            // A receiver may destroy this animator or enter another state. The check tests self
            // before serial_, because a member can be read only while the animator is alive.
            Weak<Animator> self(this);
            const std::uint64_t serial = serial_;
            auto valid = [&] { return self && serial_ == serial; };
            detail::SendEvents(*node(), crossed, valid);
            if (!self) return;
            // Hands the buffer back with its capacity for the next step.
            crossed_ = std::move(crossed);
            // A receiver switched state: the new state's pose shows, its transitions wait a step.
            if (serial_ != serial) return ApplyPose();
        } else {
            crossed_ = std::move(crossed);
        }
    }
    TakeTransition();
    ApplyPose();
}

// Takes the first transition that is ready, trying the any-state list before the current state's
// own. Where a transition has both a trigger and an exit time, both must be met. Playback time is
// not wrapped, so an exit time of 0.75 on a 2 s clip is met from 1.5 s onwards, later cycles
// included.
bool Animator::TakeTransition() {
    const AnimatorController& g = controller_->graph();
    auto ready = [&](const AnimatorTransition& t) {
        if (!t.trigger.empty() && !IsTriggerSet(t.trigger)) return false;
        // In double, as the event times are compared: a time a hair short of the end rounds to 1 as
        // a float, which would leave before the clip's end event fired.
        return !t.hasExitTime || current_.time / Length(current_) >= static_cast<double>(t.exitTime);
    };
    const AnimatorTransition* chosen = nullptr;
    for (const AnimatorTransition& t : g.anyStateTransitions())
        if (ready(t)) { chosen = &t; break; }
    if (!chosen)
        for (const AnimatorTransition& t : g.states()[current_.state].transitions)
            if (ready(t)) { chosen = &t; break; }
    if (!chosen) return false;
    // Only the chosen transition uses up its trigger; other triggers stay set for later steps.
    if (!chosen->trigger.empty()) std::erase(triggers_, chosen->trigger);
    Enter(g.StateIndex(chosen->to), chosen->duration, 0.0f);
    return true;
}

void Animator::ApplyPose() {
    if (!node()) return;
    detail::PoseBinding::Layer cur{current_.clip.get(), current_.clip ? current_.clip->WrapTime(current_.time) : 0.0f};
    // The last argument is the share of the fade that has passed, so 0.1 s into a fade of 0.4 s
    // gives 0.25.
    if (fading_ && fadeDuration_ > 0.0) {
        detail::PoseBinding::Layer src{source_.clip.get(), source_.clip ? source_.clip->WrapTime(source_.time) : 0.0f};
        pose_.Apply(*node(), src, cur, static_cast<float>(fadeElapsed_ / fadeDuration_));
    } else {
        pose_.Apply(*node(), cur, {}, 0.0f);
    }
}

}  // namespace engine
