/*
 * Counts down an offer to continue the run and settles it once, by Revive or by GiveUp. OnEnable
 * starts Tick, which schedules itself again until the offer is decided. _revivalUnderWay holds the
 * countdown and turns the buttons' actions away while a payment or video is pending, and _decided
 * makes the first outcome final. Both outcomes tell RunState and then hide the panel.
 */
#include "progress/revival_panel.h"

#include <string>

#include <spdlog/spdlog.h>

#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "platform/ad_manager.h"
#include "progress/diamond_manager.h"
#include "music/sound_manager.h"
#include "platform/report_manager.h"
#include "shared/run_state.h"
#include "shared/name_tables.h"
#include "panels/panel_manager.h"

namespace lumo {

namespace {

// Logs a missing part and returns null, so the callers test each button and text before using it.
template <class T>
T* FindPart(engine::Node* root, const char* path) {
    engine::Node* n = root->Find(path);
    auto* part = n ? n->GetComponent<T>() : nullptr;
    if (!part) spdlog::error("RevivalPanel: \"{}\" is missing or of the wrong kind", path);
    return part;
}

}  // namespace

void RevivalPanel::Awake() {
    _listener = std::make_unique<framework::EventListener>(this, true);
    ReportManager::Instance().ReportData(ReportEvent::Panel, PanelEvent::RevivalPanel);
    if (DiamondManager::HasInstance()) DiamondManager::Instance().SetDiamondBgActive(true);
    _cuntNumText = FindPart<engine::ui::Text>(node(), "cuntNumText");
    _coinBtn = FindPart<engine::ui::Button>(node(), "coinBtn");
    _videoBtn = FindPart<engine::ui::Button>(node(), "videoBtn");
    _giveUpBtn = FindPart<engine::ui::Button>(node(), "giveUpBtn");
    if (auto* b = _giveUpBtn.get())
        b->onClick.AddListener([this] {
            ReportManager::Instance().ReportData(ReportEvent::NormalClick, NormalClickEvent::Revival_GiveUp);
            SoundManager::Instance().Play(SoundNames::Button);
            GiveUp();
        });
    if (auto* b = _coinBtn.get())
        b->onClick.AddListener([this] {
            ReportManager::Instance().ReportData(ReportEvent::NormalClick, NormalClickEvent::Revival_Diamond);
            SoundManager::Instance().Play(SoundNames::Button);
            ReviveByDiamond();
        });
    if (auto* b = _videoBtn.get())
        b->onClick.AddListener([this] {
            ReportManager::Instance().ReportData(ReportEvent::NormalClick, NormalClickEvent::Revival_Ad);
            SoundManager::Instance().Play(SoundNames::Button);
            ReviveByVideo();
        });
}

void RevivalPanel::OnEnable() {
    PanelBase::OnEnable();
    timeCuntFlag = true;
    _time = kCountdownStart;
    // The first tick runs at once, so the starting number shows without a second's delay.
    Tick();
}

void RevivalPanel::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
}

void RevivalPanel::HandleEvent(framework::EventID eventId, const framework::EventData&) {
    // Only the flag changes: Tick keeps running while paused and picks the count up from the same
    // _time.
    if (eventId == framework::EventID::PauseTimeCunt) timeCuntFlag = false;
    if (eventId == framework::EventID::ResumeTimeCunt) timeCuntFlag = true;
}

void RevivalPanel::Tick() {
    if (_decided) return;
    if (timeCuntFlag && !_revivalUnderWay) {
        SoundManager::Instance().Play(SoundNames::TimeCunt);
        if (auto* t = _cuntNumText.get()) t->text = std::to_string(_time);
        _time -= 1;
        // The number is shown before it is lowered. From 10, the eleventh tick, ten seconds after
        // the first, shows 0, brings _time to -1 and gives up in that same tick.
        if (_time < 0) {
            GiveUp();
            return;
        }
    }
    // Scheduled even while the countdown is held, since nothing else would start it again
    // afterwards.
    WaitFixedUpdateTimeToDo(1.0f, [this] { Tick(); });
}

void RevivalPanel::ReviveByDiamond() {
    if (_decided || _revivalUnderWay) return;
    DiamondManager& diamonds = DiamondManager::Instance();
    // With too few diamonds the add-diamonds screen opens (and pauses the countdown by itself);
    // otherwise the revival is paid and arrives after the icons' flight.
    if (diamonds.DiamondNum >= kRevivalPrice) _revivalUnderWay = true;
    engine::Weak<RevivalPanel> self(this);
    engine::Node* target = _coinBtn ? _coinBtn->node() : nullptr;
    diamonds.ReduceDiamond(
        kRevivalPrice,
        [self] {
            if (self) self->Revive();
        },
        target);
}

void RevivalPanel::ReviveByVideo() {
    if (_decided || _revivalUnderWay) return;
    AdManager& ads = AdManager::Instance();
    // Without a video the facade only shows a notice: nothing to wait for.
    if (ads.GetVideoFlag()) _revivalUnderWay = _videoUnderWay = true;
    engine::Weak<RevivalPanel> self(this);
    ads.ShowVideo(kVideoScene, [self] {
        if (self) self->Revive();
    });
}

void RevivalPanel::OnApplicationFocus(bool focused) {
    // Back from a video that gave no reward: the offer runs on.
    if (focused && _videoUnderWay && !_decided) {
        spdlog::info("revival video ended without a reward");
        _revivalUnderWay = _videoUnderWay = false;
    }
}

void RevivalPanel::Revive() {
    // Tests only _decided, because _revivalUnderWay is normally still set when a paid revival
    // arrives.
    if (_decided) return;
    _decided = true;
    if (RunState::HasInstance()) RunState::Instance().GameRevival();
    PanelManager::Instance().HidePanel(PanelName::RevivalPanel);
}

void RevivalPanel::GiveUp() {
    // Refused while a revival is pending, so a tap on the give-up button cannot end a run already
    // paid for.
    if (_decided || _revivalUnderWay) return;
    _decided = true;
    if (RunState::HasInstance()) RunState::Instance().ShowSettlement();
    PanelManager::Instance().HidePanel(PanelName::RevivalPanel);
}

}  // namespace lumo
