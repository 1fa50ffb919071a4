#pragma once

#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_event_receiver.h"
#include "engine/anim/animator.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace framework {

// Binds callbacks to moments of an animator's clips: each binding is a clip event calling
// "DoEvent" with a fresh id, and the loader (on the animator's node, where clip events arrive)
// runs the callback recorded under that id.
class AnimatorEventLoader final : public engine::Component, public engine::IAnimationEventReceiver {
public:
    using Handle = std::function<void()>;
    static constexpr const char* kFunction = "DoEvent";
    static constexpr int kFirstEventId = INT_MIN;

    // The loader on the animator's node, or a new one. A new loader first gives the animator
    // private copies of its clips when `rebuildAnimClip` is set. A null animator throws
    // std::invalid_argument.
    static AnimatorEventLoader* BuildBind(engine::Animator* animator, bool rebuildAnimClip);

    // Adds to `clip` an event at length x `normalizedTime` that runs `handle`; returns its id.
    int AddEvent(const engine::AnimationClipPtr& clip, float normalizedTime, Handle handle);
    // Drops the clip's handles and clears all of its events.
    void RemoveClipEvent(const engine::AnimationClipPtr& clip);
    // Drops every handle, clears the events of every clip bound here and restarts the ids.
    void RemoveAllEvent();
    void RemoveEventForEventId(int id);
    void DoEvent(int id);

    void OnAnimationEvent(std::string_view function, int parameter) override;

    engine::Animator* animator() const { return _animator.get(); }
    std::size_t handleCount() const { return _dicEventHandles.size(); }

private:
    engine::Weak<engine::Animator> _animator;
    std::map<int, Handle> _dicEventHandles;
    std::map<engine::AnimationClipPtr, std::vector<int>> _dicClipEventIds;
    int _eventId = kFirstEventId;
};

}  // namespace framework
