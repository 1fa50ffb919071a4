#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/render_texture.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "framework/core/singleton.h"

namespace lumo {

class HomePlayer;

// The home scene's tab switch and its 3D stage: makes each tab's panel once and then only raises
// SetPanel for the panels to open and close themselves, shows the stage camera for the skin and
// home tabs, moves it, and dresses the runner on the stage. The stage camera draws into a render
// texture that the home background shows behind the interface.
class HomeUIManager final : public framework::MonoSingleton<HomeUIManager> {
public:
    LUMO_COMPONENT(HomeUIManager)

    static constexpr int kTextureSide = 2000;
    static constexpr int kDepthBits = 16;
    static constexpr int kAntiAliasing = 1;
    // The UIFab template a tab shows while its own screen is not in this build.
    static constexpr std::string_view kEmptyTabFab = "EmptyTabPanel";

    engine::Weak<engine::Node> _3D;
    engine::Weak<engine::Node> _3DCamera;
    engine::Weak<engine::Node> HomePanel;
    engine::Weak<engine::Node> SkinPanel;
    engine::Weak<HomePlayer> _homePlayer;
    engine::Weak<engine::Node> MusicPanel;
    std::shared_ptr<engine::RenderTexture> _3DRenderTexture;

    void Awake() override;

    // Finds the stage's "3DCamera" and "Player" and points the camera at a new render texture.
    // Throws std::runtime_error naming what the stage lacks.
    void Initialize(engine::Node* transforms);
    // Switches to the tab of `panelName` ("SkinPanel", "HomePanel" or "MusicPanel"); nothing
    // happens before start-up is complete (no diamond counter yet).
    void SetPanel(std::string_view panelName);
    // Hides the tab's panel through the panel manager and forgets it (its next use makes it again).
    void ClearPanel(std::string_view panelName);
    // Moves the stage camera to (x, y, z) in the stage's space over `time` seconds (out-circular).
    void Set3DCameraLocalPos(float x, float y, float z, float time);
    // The role's model on the stage; its skin too when `skinNum` is 0 or more.
    void SetSkin(int roleNum, int skinNum);

    // How many times the tab's panel was made (once, unless it was cleared or destroyed).
    int madeCount(std::string_view panelName) const;

private:
    engine::Weak<engine::Node>* TabSlot(std::string_view panelName);
    engine::Node* MakeTab(std::string_view panelName);

    engine::tween::Tween _cameraTween;
    std::map<std::string, int, std::less<>> _made;
};

}  // namespace lumo
