#pragma once

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/ui/ui_config.h"

namespace engine::ui {
class Canvas;
class CanvasScaler;
}  // namespace engine::ui

namespace framework {

// One of the framework's canvases: its canvas and scaler, its type and whether it shows one panel
// at a time. Set up from its CanvasInfo: the interface camera, the sorting layer, the plane
// distance, and the reference resolution 1080 x 1920 matching the width (whatever the info's own
// size says).
class UICanvas final : public engine::Component {
public:
    LUMO_COMPONENT(UICanvas)

    engine::Weak<engine::ui::Canvas> canvas;
    engine::Weak<engine::ui::CanvasScaler> scaler;
    engine::Weak<engine::Node> worldCamera;
    framework::CanvasType CanvasType = CanvasType::Cache;
    bool OnlyShowOne = true;
    int planeDistance = 0;

    // Finds (or adds) the canvas and its scaler on this node and applies `info`.
    void Setup(const CanvasInfo& info, engine::Node* uiCamera);
};

}  // namespace framework
