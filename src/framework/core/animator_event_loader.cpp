/*
 * Ties callbacks to clip events through integer ids. AddEvent puts an event carrying a fresh id on
 * the clip and files the callback under it; when the event arrives at OnAnimationEvent, DoEvent
 * looks the id up and runs the callback. A second map remembers which ids went to which clip, so
 * they can be dropped together.
 */
#include "framework/core/animator_event_loader.h"

#include <algorithm>
#include <stdexcept>

#include "framework/core/static_utlis.h"

namespace framework {

AnimatorEventLoader* AnimatorEventLoader::BuildBind(engine::Animator* animator, bool rebuildAnimClip) {
    if (!animator || !animator->node()) throw std::invalid_argument("AnimatorEventLoader.BuildBind: no animator given");
    if (auto* existing = animator->node()->GetComponent<AnimatorEventLoader>()) return existing;
    // Reached only when the node has no loader yet, so the flag has no effect on an existing one.
    if (rebuildAnimClip) StaticUtlis::RebuildInstantiateAnimatorClips(*animator, true);
    auto* loader = animator->node()->AddComponent<AnimatorEventLoader>();
    loader->_animator = animator;
    return loader;
}

int AnimatorEventLoader::AddEvent(const engine::AnimationClipPtr& clip, float normalizedTime, Handle handle) {
    if (!clip) throw std::invalid_argument("AnimatorEventLoader.AddEvent: no clip given");
    // INT_MAX itself is never handed out, which keeps the increment below from overflowing.
    if (_eventId == INT_MAX) throw std::length_error("AnimatorEventLoader.AddEvent: event ids are used up");
    const int id = _eventId;
    // Comes before the bookkeeping so that a throw leaves the id counter and both maps unchanged.
    clip->AddEvent({clip->length() * normalizedTime, kFunction, id});  // throws for a time off the clip
    ++_eventId;
    _dicEventHandles[id] = std::move(handle);
    _dicClipEventIds[clip].push_back(id);
    return id;
}

void AnimatorEventLoader::RemoveClipEvent(const engine::AnimationClipPtr& clip) {
    if (!clip) return;
    auto it = _dicClipEventIds.find(clip);
    if (it != _dicClipEventIds.end()) {
        for (int id : it->second) _dicEventHandles.erase(id);
        _dicClipEventIds.erase(it);
    }
    // Runs even for a clip with no ids here, and also removes events that were not added by this
    // loader.
    clip->ClearEvents();
}

void AnimatorEventLoader::RemoveAllEvent() {
    // The events must go before the ids restart, or an old event could run a new callback given
    // the same id.
    for (auto& [clip, ids] : _dicClipEventIds) clip->ClearEvents();
    _dicClipEventIds.clear();
    _dicEventHandles.clear();
    _eventId = kFirstEventId;
}

// The clip keeps its event, which then finds no handle in DoEvent and does nothing.
void AnimatorEventLoader::RemoveEventForEventId(int id) { _dicEventHandles.erase(id); }

void AnimatorEventLoader::DoEvent(int id) {
    auto it = _dicEventHandles.find(id);
    if (it == _dicEventHandles.end() || !it->second) return;
    Handle handle = it->second;  // the handle may remove itself
    handle();
}

void AnimatorEventLoader::OnAnimationEvent(std::string_view function, int parameter) {
    if (function == kFunction) DoEvent(parameter);
}

}  // namespace framework
