/*
 * Keeps one weak slot per tab and drives the 3D stage behind the tabs. SetPanel looks up the slot
 * through TabSlot, fills it through MakeTab when it holds no usable panel, and then raises an
 * event that the panels answer by opening or closing. ClearPanel empties a slot, so the next
 * SetPanel builds that tab again. Initialize must come before the camera and runner calls, which
 * do nothing while their weak references are empty.
 */
#include "screens/home_ui_manager.h"

#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/render/camera.h"
#include "engine/tween/tweens.h"
#include "framework/core/event_center.h"
#include "panels/fab_manager.h"
#include "panels/home_tab.h"
#include "panels/panel_manager.h"
#include "platform/ad_manager.h"
#include "progress/diamond_manager.h"
#include "screens/home_player.h"
#include "shared/global_manager.h"
#include "shared/name_tables.h"

namespace lumo {

namespace tw = engine::tween;

void HomeUIManager::Awake() { SetInstance(this); }

void HomeUIManager::Initialize(engine::Node* transforms) {
    if (!transforms) throw std::runtime_error("home screen: no 3D stage given");
    _3D = transforms;
    _3DCamera = transforms->Find("3DCamera");
    engine::Node* player = transforms->Find("Player");
    _homePlayer = player ? player->GetComponent<HomePlayer>() : nullptr;
    auto* camera = _3DCamera ? _3DCamera->GetComponent<engine::Camera>() : nullptr;
    // The lookups above let a missing node through as null, so this one test covers both a missing
    // node and a node without its component.
    if (!camera || !_homePlayer)
        throw std::runtime_error("home screen: the stage \"" + transforms->name() +
                                 "\" needs a \"3DCamera\" with a Camera and a \"Player\" with a HomePlayer");
    _3DRenderTexture =
        std::make_shared<engine::RenderTexture>(kTextureSide, kTextureSide, kDepthBits, kAntiAliasing, "3DRenderTexture");
    camera->targetTexture = _3DRenderTexture;
}

// Hands out the member's address so that callers can fill or reset the slot in place. Null means
// the name is no tab.
engine::Weak<engine::Node>* HomeUIManager::TabSlot(std::string_view panelName) {
    if (panelName == PanelName::SkinPanel) return &SkinPanel;
    if (panelName == PanelName::HomePanel) return &HomePanel;
    if (panelName == PanelName::MusicPanel) return &MusicPanel;
    return nullptr;
}

engine::Node* HomeUIManager::MakeTab(std::string_view panelName) {
    PanelManager& panels = PanelManager::Instance();
    FabManager& fabs = FabManager::Instance();
    if (fabs.HasFab(FolderLabel::PanelFab, panelName))
        return panels.ShowPanel(panelName, PanelHierarchy::Bottom, PanelCacheMode::Normal);
    // Until this build has the tab's own screen, an empty one under its name says so.
    spdlog::info("home: no \"{}\" screen in this build; its tab shows an empty panel", panelName);
    // The empty panel goes up under the tab's own name, so ClearPanel can hide it by that name
    // like a real screen.
    return panels.ShowPanel(panelName, PanelHierarchy::Bottom, PanelCacheMode::Normal,
                            fabs.GetFabByName(FolderLabel::UIFab, kEmptyTabFab));
}

void HomeUIManager::SetPanel(std::string_view panelName) {
    if (!DiamondManager::HasInstance()) return;  // start-up has not run
    if (AdManager::HasInstance()) AdManager::Instance().HideBanner();
    DiamondManager::Instance().SetDiamondBgActive(true);
    // A name that is no tab skips the making and the camera, but the event below still goes out
    // for it.
    if (engine::Weak<engine::Node>* slot = TabSlot(panelName)) {
        engine::Node* panel = slot->get();
        // A slot can still point at a node that is waiting to be destroyed; reusing that node
        // would show a panel about to vanish.
        if (!panel || panel->destroyPending()) {
            panel = MakeTab(panelName);
            *slot = panel;
            ++_made[std::string(panelName)];
            // Init has to run before the notice below: MusicPanel, for one, creates its event
            // listener there and opens only when it hears SetPanel.
            if (auto* tab = panel ? panel->GetComponent<HomeTab>() : nullptr) tab->Init();
        }
        if (engine::Node* camera = _3DCamera.get()) camera->SetActive(panelName != PanelName::MusicPanel);
    }
    GlobalManager::Instance().IsGaming = false;
    framework::EventCenter::Instance().Notice(framework::EventID::SetPanel, std::string(panelName));
}

void HomeUIManager::ClearPanel(std::string_view panelName) {
    PanelManager::Instance().HidePanel(panelName);
    if (engine::Weak<engine::Node>* slot = TabSlot(panelName)) slot->reset();
}

void HomeUIManager::Set3DCameraLocalPos(float x, float y, float z, float time) {
    engine::Node* camera = _3DCamera.get();
    if (!camera) return;
    // Without this, an unfinished earlier move and the new one would both write the camera's
    // position.
    _cameraTween.Kill();
    _cameraTween = tw::LocalMove(camera, glm::vec3(x, y, z), time).SetEase(tw::Ease::OutCirc).SetLink(camera);
}

void HomeUIManager::SetSkin(int roleNum, int skinNum) {
    HomePlayer* player = _homePlayer.get();
    if (!player) return;
    // The model comes first because the skin's materials go onto its nodes. SetSkin(2, -1)
    // therefore changes the model to role 2 and applies no skin.
    player->SetPlayerModel(roleNum);
    if (skinNum >= 0) player->SetSkin(roleNum, skinNum);
}

int HomeUIManager::madeCount(std::string_view panelName) const {
    auto it = _made.find(panelName);
    return it == _made.end() ? 0 : it->second;
}

}  // namespace lumo
