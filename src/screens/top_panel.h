#pragma once

#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/singleton.h"

namespace lumo {

// The top bar over every screen, made with the first scene and kept across scene loads: its own
// canvas ("Canvas", drawn above the screens' canvas) with the status bar ("Canvas/topStatus") and
// the diamond counter. Registers itself and its canvas in the global state at creation.
class TopPanel final : public framework::MonoSingleton<TopPanel> {
public:
    LUMO_COMPONENT(TopPanel)

    engine::Weak<engine::Node> CanvasTransform;
    engine::Weak<engine::Node> _topStatusTransform;

    void Awake() override;
    void SetTopStatusTransformActive(bool active);
};

}  // namespace lumo
