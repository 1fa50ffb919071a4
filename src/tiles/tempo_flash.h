#pragma once

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "tiles/tempo_base.h"

namespace engine {
class Node;
}

namespace lumo {

// The "Tempo_flash" tile: two portals two lanes apart. A runner who meets one is carried across to
// the other.
class TempoFlash final : public TempoBase {
public:
    LUMO_COMPONENT(TempoFlash)

    engine::Weak<engine::Node> _flash1;
    engine::Weak<engine::Node> _flash2;

    void Awake() override;
    void FixedUpdate() override;
    void Initialization() override;
    void CheckPos() override;
};

}  // namespace lumo
