#pragma once

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "panels/panel_base.h"

namespace engine::ui {
class Button;
}

namespace lumo {

// The add-diamonds screen: a rewarded video gives kRewardDiamonds. While it is shown a revival
// countdown underneath stands still (PauseTimeCunt on show, ResumeTimeCunt as it closes).
//
// Buttons, found at creation: "Panel/diamondBg/bg2/videoBtn" (watch a video), "Panel/closeBtn"
// and, when there is one, a Button on "BackGround" (the dimmer); the last two close the screen.
class AddDiamondPanel final : public PanelBase {
public:
    LUMO_COMPONENT(AddDiamondPanel)

    static constexpr int kRewardDiamonds = 300;
    static constexpr const char* kVideoScene = "增加钻石";
    static constexpr const char* kVideoButtonPath = "Panel/diamondBg/bg2/videoBtn";
    static constexpr const char* kCloseButtonPath = "Panel/closeBtn";
    static constexpr const char* kBackgroundPath = "BackGround";

    void Awake() override;
    void OnEnable() override;
    // Also when the screen goes with its scene, so a countdown underneath never stays paused.
    void OnDisable() override;

    // Activates the screen; enabling it raises PauseTimeCunt.
    void Show();
    // Closes the screen: shown by the panel manager it plays its close animation and is then
    // destroyed; placed by hand it is deactivated at once. Raises ResumeTimeCunt as the close
    // starts (once, also when the screen goes with its scene). Nothing when already hidden.
    void Hide();
    // What the video button does (after its click sound): asks for a rewarded video.
    void WatchVideo();
    // The video's completion: the award as AddDiamond gives it, then the screen closes.
    void Reward();

    // From its show until its close begins.
    bool IsShown() const { return _shown; }

private:
    void ResumeCountdown();

    engine::Weak<engine::ui::Button> videoBtn;
    engine::Weak<engine::ui::Button> closeBtn;
    bool _shown = false;
};

}  // namespace lumo
