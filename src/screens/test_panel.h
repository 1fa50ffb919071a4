#pragma once

#include <string>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "panels/panel_base.h"

namespace engine {
class Node;
}
namespace engine::ui {
class Button;
class InputField;
class Text;
}  // namespace engine::ui

namespace lumo {

// The hidden developer screen, opened by the tap burst on "Top/testBtn" (PanelManager). It shows
// the build's version and, behind an access code (TestPanelSettings), the content addresses and
// buttons that add 1000 diamonds, clear them and show the frame counter (DrawFps).
//
// Nodes: "version" (Text); "PassWord" (the code prompt) with "userId" (Text), "InputField" (the
// code's field) and "okBtn" (checks the code; Enter in the field does too); "ScrollView" (the
// tools) with "Viewport/Content/musicTableText", "configTableText" (Text), "addDiamondBtn",
// "clearDiamondBtn" and "fpsBtn"; "closeBtn" closes the screen.
class TestPanel final : public PanelBase {
public:
    LUMO_COMPONENT(TestPanel)

    static constexpr int kAddDiamonds = 1000;
    static constexpr const char* kUserIdPrefix = "UserId  ";
    static constexpr const char* kMusicTablePrefix = "  歌单地址:";
    static constexpr const char* kConfigPrefix = "  配置地址:";

    engine::Weak<engine::ui::Text> musicTableText;
    engine::Weak<engine::ui::Text> configTableText;
    engine::Weak<engine::ui::Button> addDiamondBtn;
    engine::Weak<engine::ui::Button> clearDiamondBtn;
    engine::Weak<engine::ui::Button> fpsBtn;
    engine::Weak<engine::Node> scrollViewTransform;
    engine::Weak<engine::Node> passWordTransform;
    engine::Weak<engine::ui::Text> userIdText;
    engine::Weak<engine::ui::InputField> InputField;

    void Awake() override;
    void OnEnable() override;

    // Opens the tools when the field holds the access code exactly; otherwise the prompt stays.
    // Without a usable code setting (logged, without its value) nothing opens.
    void CheckPassWord();
    void ClosePanel();
    void ShowFps();

private:
    std::string _accessCode;
};

}  // namespace lumo
