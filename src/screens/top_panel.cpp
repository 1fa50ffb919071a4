/*
 * Publishes the top bar through its singleton and GlobalManager as it awakes, and switches the
 * status bar on or off.
 */
#include "screens/top_panel.h"

#include <spdlog/spdlog.h>

#include "engine/scene/engine.h"
#include "shared/global_manager.h"

namespace lumo {

void TopPanel::Awake() {
    SetInstance(this);
    engine::DontDestroyOnLoad(node());
    CanvasTransform = node()->Find("Canvas");
    // Searched below the canvas, so a missing canvas leaves both references empty and one message
    // covers both.
    if (engine::Node* canvas = CanvasTransform.get()) _topStatusTransform = canvas->Find("topStatus");
    if (!CanvasTransform || !_topStatusTransform) spdlog::error("TopPanel: \"Canvas\" or \"Canvas/topStatus\" is missing");
    GlobalManager& global = GlobalManager::Instance();
    global.TopPanel = this;
    global.TopCanvas = CanvasTransform.get();
}

void TopPanel::SetTopStatusTransformActive(bool active) {
    if (engine::Node* status = _topStatusTransform.get()) status->SetActive(active);
}

}  // namespace lumo
