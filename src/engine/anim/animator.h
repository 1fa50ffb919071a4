#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/anim/clip_playback.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine {

// Plays a controller's state machine on its node. Each Update advances the current state by the
// frame's scaled delta (unscaled when `UnscaledTime` is set) times the animator's and the state's
// speeds, sends the clip events crossed to the receivers on this node, takes at most one
// transition and writes the pose to the body parts under the node. Poses are written in Update
// so that late-update work (cameras, attachments) sees this frame's pose.
//
// Events: an event fires once each time playback crosses its time, including time 0 on entering
// a state, every cycle of a looping clip and the very end (normalised 1) of a clip that stops
// there. A state being faded out is silent, so an interrupted clip never reports an end it did
// not reach.
//
// The file field "Controller" names a controller of the animation library, made at Awake unless
// code has set one already. Unknown parameters and states are logged as warnings and ignored, as
// they come from asset data.
class Animator final : public Component {
public:
    LUMO_COMPONENT(Animator)
    void Fields(FieldVisitor& v) override;

    // A controller named by the file field is fetched on first need (Awake, or any earlier call),
    // so components woken before this one already find it.
    const std::shared_ptr<RuntimeAnimatorController>& runtimeAnimatorController() const;
    // Restarts in the default state with the parameters at their defaults; null detaches.
    void SetRuntimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> controller);
    const std::string& controllerName() const { return controllerName_; }
    void SetControllerName(std::string name) {
        controllerName_ = std::move(name);
        nameResolved_ = false;
    }

    // Switches at once, or fades over `fadeSeconds`, starting at `normalizedTime` of the state.
    void Play(std::string_view state, float normalizedTime = 0.0f);
    void CrossFade(std::string_view state, float fadeSeconds, float normalizedTime = 0.0f);

    // A set trigger stays set until a transition takes it or it is reset.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;  // 0 for an unknown name (logged)

    float speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }
    bool unscaledTime() const { return unscaledTime_; }
    void SetUnscaledTime(bool unscaled) { unscaledTime_ = unscaled; }

    const AnimatorState* currentState() const;
    std::string_view currentStateName() const;
    bool IsInState(std::string_view name) const { return currentStateName() == name; }
    const AnimationClipPtr& currentClip() const { return current_.clip; }
    // Of the current state; grows past 1 (looping clips count their cycles).
    float normalizedTime() const;
    bool IsInTransition() const { return fading_; }

    // One step of `seconds` (before speeds); Update calls it with the frame's delta.
    void Advance(float seconds);
    // Puts every animated part back at its rest pose and finds the parts again on the next step.
    void Rebind() { pose_.Reset(); }

    void Awake() override;
    void Update() override;

private:
    struct Playing {
        int state = -1;
        AnimationClipPtr clip;
        double time = 0.0;  // seconds into the state, not wrapped
        bool fresh = true;  // not advanced since entering
    };
    int FindStateOrWarn(std::string_view state, std::string_view caller) const;
    void Enter(int state, float fadeSeconds, float normalizedTime);
    double Length(const Playing& p) const { return p.clip ? p.clip->length() : 1.0; }
    double EffectiveSpeed(const Playing& p) const;
    bool TakeTransition();
    void ApplyPose();
    bool KnownTrigger(std::string_view name, std::string_view caller) const;
    void ResolveNamedController() const;

    std::string controllerName_;
    float speed_ = 1.0f;
    bool unscaledTime_ = false;

    // Mutable so that the first look at the controller may fetch the named one.
    mutable std::shared_ptr<RuntimeAnimatorController> controller_;
    mutable bool nameResolved_ = false;
    mutable std::map<std::string, float, std::less<>> floats_;
    std::vector<std::string> triggers_;  // set, not yet taken
    mutable Playing current_;
    Playing source_;  // the state fading out
    bool fading_ = false;
    double fadeElapsed_ = 0.0;
    double fadeDuration_ = 0.0;
    std::uint64_t serial_ = 0;  // bumped on every state entry
    detail::PoseBinding pose_;
    std::vector<AnimationEvent> crossed_;  // kept between steps, so crossing events allocates nothing
};

}  // namespace engine
