/*
 * Drives the deferred actions from the engine clock, giving each frame or fixed step its scaled
 * and unscaled time.
 */
#include "framework/core/expand_behaviour.h"

#include "engine/time/time.h"

namespace framework {

void ExpandBehaviour::Update() { _actions.FrameStep(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime()); }

void ExpandBehaviour::FixedUpdate() {
    _actions.FixedStep(engine::Time::fixedDeltaTime(), engine::Time::fixedUnscaledDeltaTime());
}

}  // namespace framework
