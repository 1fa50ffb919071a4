#pragma once

#include "engine/scene/registry.h"
#include "framework/core/singleton.h"

namespace lumo {

// Owns the on-screen diamond counter. It lives in the start-up scene, so its presence is how the
// other scenes know that start-up has run.
class DiamondManager final : public framework::MonoSingleton<DiamondManager> {
public:
    LUMO_COMPONENT(DiamondManager)
    void Awake() override;
    // Shows or hides the counter background with its icon and number.
    void SetDiamondBgActive(bool active);
};

}  // namespace lumo
