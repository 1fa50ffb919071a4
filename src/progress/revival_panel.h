#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/event_listener.h"
#include "panels/panel_base.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace lumo {

// Offered after a crash: ten seconds to continue the run for kRevivalPrice diamonds or a rewarded
// video; giving up, or the countdown running out, ends the run with the results screen. The
// countdown stands still while the add-diamonds screen is open (PauseTimeCunt / ResumeTimeCunt)
// and while a revival it started is under way (the video, or the diamonds' flight), so a revival
// and a give-up can never both happen.
//
// Children: "cuntNumText" (Text), "coinBtn", "videoBtn", "giveUpBtn" (Buttons).
class RevivalPanel final : public PanelBase, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(RevivalPanel)

    static constexpr std::int32_t kRevivalPrice = 200;
    static constexpr std::int32_t kCountdownStart = 10;
    static constexpr const char* kVideoScene = "视频复活";

    std::int32_t _time = 0;
    bool timeCuntFlag = false;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;

    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

    // The buttons' actions (after their report and sound).
    void ReviveByDiamond();
    void ReviveByVideo();
    void GiveUp();

    // A revival was paid for and its effect is on the way: the countdown holds.
    bool RevivalUnderWay() const { return _revivalUnderWay; }
    // Revive or give-up has run; nothing else will.
    bool Decided() const { return _decided; }

private:
    static constexpr std::array<framework::EventID, 2> kEvents{framework::EventID::PauseTimeCunt,
                                                               framework::EventID::ResumeTimeCunt};
    void Tick();
    void Revive();

    engine::Weak<engine::ui::Text> _cuntNumText;
    engine::Weak<engine::ui::Button> _coinBtn;
    engine::Weak<engine::ui::Button> _videoBtn;
    engine::Weak<engine::ui::Button> _giveUpBtn;
    std::unique_ptr<framework::EventListener> _listener;
    bool _revivalUnderWay = false;
    bool _videoUnderWay = false;
    bool _decided = false;
};

}  // namespace lumo
