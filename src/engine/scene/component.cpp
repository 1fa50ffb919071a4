/*
 * Drives a component through waking, enabling, disabling and death, with flags that turn repeated
 * calls into no-ops.
 */
#include "engine/scene/component.h"

#include "engine/scene/engine.h"

namespace engine {

Component::~Component() {
    if (slot_ >= 0)
        if (Engine::HasInstance()) Engine::Instance().Unregister(this);
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!node_ || !node_->isLive() || !node_->activeInHierarchy()) return;
    if (enabled) {
        Wake();
        // Awake may itself call SetEnabled(false), so the flag is read again.
        if (enabled_) Enable();
    } else {
        Disable();
    }
}

void Component::Wake() {
    if (awoken_ || dead_) return;
    awoken_ = true;
    Awake();
}

void Component::Enable() {
    if (live_ || dead_) return;
    // Set before OnEnable, so a nested Enable returns early and a nested Disable takes effect.
    live_ = true;
    Engine& e = Engine::Instance();
    e.Register(this);
    if (!started_ && !startQueued_) {
        startQueued_ = true;
        e.QueueStart(this);
    }
    OnEnable();
}

void Component::Disable() {
    if (!live_) return;
    live_ = false;
    Engine::Instance().Unregister(this);
    OnDisable();
}

void Component::Kill() {
    // A live component gets OnDisable before OnDestroy.
    Disable();
    if (awoken_ && !dead_) {
        dead_ = true;
        OnDestroy();
    }
    dead_ = true;
}

}  // namespace engine
