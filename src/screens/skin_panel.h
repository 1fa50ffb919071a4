#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/event_listener.h"
#include "panels/home_tab.h"
#include "panels/panel_base.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace lumo {

// The skin tab: browses the roles and their skins on the runner of the home stage, buys a locked
// skin with diamonds and chooses the skin the next runs are played in. Made when the tab is chosen
// and destroyed when another tab is.
//
// Field "SkinBtnArr": the paths of the skin buttons under the panel, button s for skin s, each with
// a child "lock" (shown while the skin is locked) and optionally "icon" (coloured as the skin's body).
// Children: "preBtn", "nextBtn" (previous and next role), "roleNameText" (optional: the role's
// name), and under "skinButtonBg": "useButton", "unlockButton" (with the price in "text"),
// "selectCircle" (on the skin in use), "using" (the in-use label) and "selectTriangle" (under the
// skin viewed).
class SkinPanel final : public PanelBase, public HomeTab, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(SkinPanel)

    static constexpr glm::vec3 kCameraPosition{1.4f, 2.8f, -9.5f};
    static constexpr float kCameraSeconds = 0.5f;

    std::vector<std::string> SkinBtnArr;

    std::vector<engine::Weak<engine::ui::Button>> _skinButtons;
    engine::Weak<engine::ui::Button> _preBtn;
    engine::Weak<engine::ui::Button> _nextBtn;
    engine::Weak<engine::ui::Button> _useBtn;
    engine::Weak<engine::ui::Button> _unlockBtn;
    engine::Weak<engine::ui::Text> _unlockText;
    engine::Weak<engine::ui::Text> _roleNameText;
    engine::Weak<engine::Node> _selectCircle;
    engine::Weak<engine::Node> _usingTransform;
    engine::Weak<engine::Node> _selectTriangle;
    int _currentRoleNum = 0;
    int _currentSkinNum = 0;
    int _selectRoleNum = 0;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;
    // Subscribes, shows the profile's role on the stage, moves the stage camera to the skin tab's
    // place, wires the buttons and views the skin in use.
    void Init() override;
    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

    // The role `d` steps on, wrapping over the Role rows; views its first skin.
    void ChangeRole(int d);
    // Shows skin `s` of the role viewed on the stage and marks its button.
    void ViewSkin(int s);
    // The markers, locks and buttons for the role and skin viewed. Free skins are flagged unlocked
    // in the profile here; the flag is stored with the profile's next save.
    void Refresh();
    // Buys the skin viewed for the price its button shows: the diamonds fly to the button and the
    // skin is unlocked and put in use a second later. Too few diamonds open the add-diamonds screen.
    void Buy();
    // Puts the skin viewed in use and saves the profile.
    void Use();

    // Whether skin `skinNum` of role `roleNum` may be used: its profile flag, or (for a skin the
    // profile has no flag for) its being free.
    static bool IsUnlocked(int roleNum, int skinNum);
    // How many Role rows the design tables hold.
    static int RoleCount();

private:
    static constexpr std::array<framework::EventID, 1> kEvents{framework::EventID::SetPanel};
    void UseSkin(int roleNum, int skinNum);
    void Wire(engine::ui::Button* button, std::function<void()> action);

    std::unique_ptr<framework::EventListener> _listener;
};

}  // namespace lumo
