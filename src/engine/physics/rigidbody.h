#pragma once

#include <cstdint>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine {

// A kinematic body: code moves its node, forces never do. The colliders on its node and below
// are swept each physics step from where they were at the previous step to where they are now,
// so a fast body cannot pass through a thin volume between two steps.
class Rigidbody final : public Component {
public:
    LUMO_COMPONENT(Rigidbody)
    ~Rigidbody() override;

    // The body jumped (a revival, a respawn): the next step tests where it is, not the path from
    // where it was.
    void Teleport() { ++teleports_; }
    std::uint64_t teleportCount() const { return teleports_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    std::uint64_t teleports_ = 0;
};

}  // namespace engine
