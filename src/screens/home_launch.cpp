#include "screens/home_launch.h"

#include <stdexcept>

#include "engine/scene/engine.h"
#include "engine/scene/fields.h"
#include "panels/panel_manager.h"
#include "progress/diamond_manager.h"
#include "screens/home_ui_manager.h"
#include "shared/name_tables.h"

namespace lumo {

void HomeLaunch::Fields(engine::FieldVisitor& v) { v.Field("_3D", stagePath); }

void HomeLaunch::Awake() {
    if (!DiamondManager::HasInstance()) return;  // opened without start-up (a tool, a test)
    _3D = engine::FindNode(stagePath);
    if (!_3D) throw std::runtime_error("home scene: no 3D stage at \"" + stagePath + "\"");
    // The scene carries the manager; a scene without one gets it here rather than on a stray node.
    if (!HomeUIManager::HasInstance()) HomeUIManager::CreateInstance(node());
    HomeUIManager::Instance().Initialize(_3D.get());
    PanelManager& panels = PanelManager::Instance();
    panels.ShowPanel(PanelName::HomeBackground, PanelHierarchy::BottomLower, PanelCacheMode::Normal);
    panels.ShowPanel(PanelName::HomeBottom, PanelHierarchy::MiddleLower, PanelCacheMode::Normal);
}

}  // namespace lumo
