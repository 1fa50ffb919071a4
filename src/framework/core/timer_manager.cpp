#include "framework/core/timer_manager.h"

#include "engine/scene/engine.h"
#include "engine/time/time.h"

namespace framework {

void TimerManager::Init() { engine::DontDestroyOnLoad(node()); }

// An action may destroy the manager outright; the hooks then have nobody left to raise them.
void TimerManager::Update() {
    const auto life = lifetime();
    _actions.FrameStep(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
    if (life->target) UpdateEvent.Raise();
}

void TimerManager::FixedUpdate() {
    const auto life = lifetime();
    _actions.FixedStep(engine::Time::fixedDeltaTime(), engine::Time::fixedUnscaledDeltaTime());
    if (life->target) FixedUpdateEvent.Raise();
}

void TimerManager::LateUpdate() { LateUpdateEvent.Raise(); }

}  // namespace framework
