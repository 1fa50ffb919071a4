/*
 * Tells the stored physics world, when there is one, that its bodies changed on enable, disable
 * and destruction.
 */
#include "engine/physics/rigidbody.h"

#include "engine/physics/physics_world.h"

namespace engine {

Rigidbody::~Rigidbody() {
    if (auto* w = PhysicsWorld::Stored()) w->BodiesChanged();
}

void Rigidbody::OnEnable() {
    if (auto* w = PhysicsWorld::Stored()) w->BodiesChanged();
}

void Rigidbody::OnDisable() {
    if (auto* w = PhysicsWorld::Stored()) w->BodiesChanged();
}

}  // namespace engine
