#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/clip_playback.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine {

// One named clip slot of an Animation, with its own playback speed and time.
struct AnimationState {
    std::string name;
    AnimationClipPtr clip;
    float speed = 1.0f;
    double time = 0.0;
    bool fresh = true;
    float normalizedTime() const { return clip ? static_cast<float>(time / clip->length()) : 0.0f; }
};

// The older single-clip player: named clips, one playing at a time, no state machine. Events and
// poses work as on the Animator (events go to the receivers on this node; poses are written in
// Update). A clip that does not loop stops at its end and holds its last pose.
//
// File fields: "Clip" names the default clip in the animation library, "PlayAutomatically" plays
// it at Start.
class Animation final : public Component {
public:
    LUMO_COMPONENT(Animation)
    void Fields(FieldVisitor& v) override;

    // The default clip; setting one also adds it under its own name when no slot has that name.
    const AnimationClipPtr& clip() const { return clip_; }
    void SetClip(AnimationClipPtr clip);
    // Puts `clip` in the slot `name` (replacing the slot's clip, keeping its speed).
    void AddClip(AnimationClipPtr clip, std::string name);
    void RemoveClip(std::string_view name);
    AnimationClipPtr GetClip(std::string_view name) const;
    AnimationState* state(std::string_view name);
    std::vector<AnimationState>& states() { return states_; }
    std::size_t clipCount() const { return states_.size(); }

    // Plays the default clip, or the named one, from its start; false when there is none.
    bool Play();
    bool Play(std::string_view name);
    void Stop();
    bool isPlaying() const { return playing_ >= 0; }
    bool IsPlaying(std::string_view name) const;

    void Advance(float seconds);

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    std::string clipName_;
    bool playAutomatically_ = true;
    AnimationClipPtr clip_;
    std::vector<AnimationState> states_;
    int playing_ = -1;
    std::uint64_t serial_ = 0;
    detail::PoseBinding pose_;
    std::vector<AnimationEvent> crossed_;  // kept between steps, so crossing events allocates nothing
};

}  // namespace engine
