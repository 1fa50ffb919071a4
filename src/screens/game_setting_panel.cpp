/*
 * Runs the controls of the pause screen. Awake binds the nodes and copies the saved sensitivity
 * and audio offset into the panel's own fields; drags, steps and the reset change just those
 * copies and what is drawn. Continue writes both copies to the user data, saves, and schedules the
 * resume, while Home leaves without storing them. The vibration toggle has no copy and is saved at
 * once. Offset changes pass through ShowAudioOffset, which keeps the number, knob and text in
 * step.
 */
#include "screens/game_setting_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/core/language_manager.h"
#include "framework/core/timer_manager.h"
#include "framework/core/vibration_util.h"
#include "framework/ui/node_util.h"
#include "framework/ui/pointer_handle_event.h"
#include "music/download_manager.h"
#include "progress/data_manager.h"
#include "music/sound_manager.h"
#include "platform/report_manager.h"
#include "shared/run_state.h"
#include "shared/name_tables.h"
#include "panels/panel_manager.h"
#include "screens/calibration_panel.h"

namespace lumo {

namespace {

engine::Node* Required(engine::Node* root, const char* path) { return framework::NodeUtil::Required(root, path, "GameSettingPanel"); }

}  // namespace

void GameSettingPanel::Awake() {
    ReportManager::Instance().ReportData(ReportEvent::Panel, PanelEvent::GameSettingPanel);
    BeforeShowPanel();
    _sensitivityNum = DataManager::Instance().UserData.sensitivityNum;
    engine::Node* root = node();
    vibrationText = Required(root, "backBord/vibration/vibrationText");
    vibrationBtn = Required(root, "backBord/vibration/vibrationBtn");
    if (engine::Node* knob = Required(root, "backBord/vibration/vibrationBtn/btn"))
        btn = knob->GetComponent<engine::ui::RectTransform>();
    sensitivityBtn = Required(root, "backBord/sensitivity/bar/sensitivityBtn");
    if (auto* knob = sensitivityBtn.get()) {
        sensitivityRcTransform = knob->GetComponent<engine::ui::RectTransform>();
        _pointerHandleEvent = knob->GetComponent<framework::PointerHandleEvent>();
        // A knob that comes without a drag relay gets one here, so the subscription in this method
        // has something to attach to.
        if (!_pointerHandleEvent) _pointerHandleEvent = knob->AddComponent<framework::PointerHandleEvent>();
    }
    sensitivityResetBtn = Required(root, "backBord/sensitivity/sensitivityResetBtn");
    _audioOffsetMs = DataManager::Instance().UserData.audioOffsetMs;
    if (engine::Node* knob = Required(root, "backBord/audioOffset/bar/audioOffsetBtn")) {
        _offsetKnob = knob->GetComponent<engine::ui::RectTransform>();
        _offsetDrag = knob->GetComponent<framework::PointerHandleEvent>();
        if (!_offsetDrag) _offsetDrag = knob->AddComponent<framework::PointerHandleEvent>();
    }
    if (engine::Node* text = Required(root, "backBord/audioOffset/audioOffsetText"))
        _offsetText = text->GetComponent<engine::ui::Text>();
    OnTapWithSound(Required(root, "backBord/audioOffset/audioOffsetDownBtn"), [this] { StepAudioOffset(-1); });
    OnTapWithSound(Required(root, "backBord/audioOffset/audioOffsetUpBtn"), [this] { StepAudioOffset(1); });
    OnTapWithSound(Required(root, "backBord/audioOffset/calibrateBtn"), [this] { Calibrate(); });
    homeBtn = Required(root, "backBord/homeBtn");
    continueBtn = Required(root, "backBord/continueBtn");

    OnTapWithSound(vibrationBtn.get(), [this] { ToggleVibration(); });
    OnTapWithSound(sensitivityResetBtn.get(), [this] { ResetSensitivity(); });
    OnTapWithSound(homeBtn.get(), [this] { Home(); });
    OnTapWithSound(continueBtn.get(), [this] { Continue(); });
    if (auto* relay = _pointerHandleEvent.get()) {
        // Removing the handler first keeps it to one subscription if Awake runs again; with two,
        // each drag delta would be applied twice.
        relay->OnDragEvent.Unsubscribe(this, &GameSettingPanel::OnKnobDrag);
        relay->OnDragEvent.Subscribe(this, &GameSettingPanel::OnKnobDrag);
    }
    if (auto* relay = _offsetDrag.get()) {
        relay->OnDragEvent.Unsubscribe(this, &GameSettingPanel::OnOffsetKnobDrag);
        relay->OnDragEvent.Subscribe(this, &GameSettingPanel::OnOffsetKnobDrag);
    }
    ShowVibration(DataManager::Instance().UserData.vibrationFlag);
    PlaceKnob(_sensitivityNum);
    // Besides drawing the offset, this clamps a stored value that lies outside the limit, so the
    // field may differ from what was loaded.
    ShowAudioOffset(_audioOffsetMs);
}

void GameSettingPanel::OnEnable() {
    PanelBase::OnEnable();
    ShowPanel();
}

// The relays hold a pointer to this panel, so it must be taken out before the panel goes. A knob
// that is already gone leaves its weak handle empty and is skipped.
void GameSettingPanel::OnDestroy() {
    if (auto* relay = _pointerHandleEvent.get()) relay->OnDragEvent.Unsubscribe(this, &GameSettingPanel::OnKnobDrag);
    if (auto* relay = _offsetDrag.get()) relay->OnDragEvent.Unsubscribe(this, &GameSettingPanel::OnOffsetKnobDrag);
}

float GameSettingPanel::offsetKnobX() const { return _offsetKnob ? _offsetKnob->anchoredPosition.x : 0.0f; }

std::string GameSettingPanel::OffsetText(std::int32_t ms) {
    return (ms > 0 ? "+" : "") + std::to_string(ms) + " ms";
}

void GameSettingPanel::ShowAudioOffset(std::int32_t ms) {
    _audioOffsetMs = std::clamp(ms, -UserData::kAudioOffsetLimitMs, UserData::kAudioOffsetLimitMs);
    // The cast comes first to make this a float division; in integers, any offset short of the
    // limit would give 0. Half the limit puts the knob at 0.5 * 220 = 110.
    _offsetDragX = static_cast<float>(_audioOffsetMs) / UserData::kAudioOffsetLimitMs * kSliderHalfWidth;
    if (auto* r = _offsetKnob.get()) r->anchoredPosition.x = _offsetDragX;
    if (auto* t = _offsetText.get()) t->text = OffsetText(_audioOffsetMs);
}

void GameSettingPanel::OnOffsetKnobDrag(const engine::ui::PointerEventData& data) {
    // The drag is followed where the finger is; the knob shows the whole millisecond it stands for.
    _offsetDragX = std::clamp(_offsetDragX + data.delta.x, -kSliderHalfWidth, kSliderHalfWidth);
    const float dragged = _offsetDragX;
    ShowAudioOffset(static_cast<std::int32_t>(std::lround(dragged / kSliderHalfWidth * UserData::kAudioOffsetLimitMs)));
    // ShowAudioOffset has just overwritten the position with the snapped one. Putting the
    // unrounded one back lets slow drags add up; otherwise a delta under half a millisecond's
    // width would be rounded away each time and the knob would never move.
    _offsetDragX = dragged;
}

// Steps from the offset now shown; at the limit the clamp makes a further step do nothing. The
// drag position is reset too, so the next drag starts from the stepped value.
void GameSettingPanel::StepAudioOffset(int ms) { ShowAudioOffset(_audioOffsetMs + ms); }

void GameSettingPanel::Calibrate() {
    engine::Node* shown =
        PanelManager::Instance().ShowPanel(PanelName::CalibrationPanel, PanelHierarchy::Top, PanelCacheMode::Normal);
    auto* panel = shown ? shown->GetComponent<CalibrationPanel>() : nullptr;
    if (!panel) return;
    // What the calibration stores is what this screen then shows (and Continue keeps).
    panel->onAccepted = [self = engine::Weak<GameSettingPanel>(this)](std::int32_t ms) {
        // The handle is empty once this screen is destroyed, so a calibration accepted after that
        // changes nothing here.
        if (auto* p = self.get()) p->ShowAudioOffset(ms);
    };
}

float GameSettingPanel::knobX() const { return sensitivityRcTransform ? sensitivityRcTransform->anchoredPosition.x : 0.0f; }

// Maps -1 to 1 onto the bar, so 0.5 lands at 110. Nothing is clamped here: OnKnobDrag passes a
// value already in range, and Awake passes the saved one as it is.
void GameSettingPanel::PlaceKnob(float sensitivity) {
    if (auto* r = sensitivityRcTransform.get()) r->anchoredPosition.x = sensitivity * kSliderHalfWidth;
}

void GameSettingPanel::OnKnobDrag(const engine::ui::PointerEventData& data) {
    spdlog::debug("sensitivity drag at ({}, {})", data.position.x, data.position.y);
    // The knob's own position is the running state, as nothing is rounded. From 110, a delta of
    // -55 gives 55 / 220 = 0.25; from 200, a delta of 50 is held at 220 and gives 1.
    const float x = std::clamp(knobX() + data.delta.x, -kSliderHalfWidth, kSliderHalfWidth) / kSliderHalfWidth;
    PlaceKnob(x);
    _sensitivityNum = x;
}

// Draws the state without changing it. The knob, tint and label are each skipped on their own if
// their node or component is absent.
void GameSettingPanel::ShowVibration(bool on) {
    if (auto* knob = btn.get()) knob->anchoredPosition.x = on ? kVibrationKnobX : -kVibrationKnobX;
    if (auto* toggle = vibrationBtn.get())
        if (auto* img = toggle->GetComponent<engine::ui::Image>())
            img->color = on ? glm::vec4(1.0f) : glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
    if (auto* label = vibrationText.get())
        if (auto* t = label->GetComponent<engine::ui::Text>())
            t->text = framework::LanguageManager::Instance().GetValue(on ? kVibrationOnText : kVibrationOnText + 1);
}

void GameSettingPanel::ToggleVibration() {
    DataManager& data = DataManager::Instance();
    data.UserData.vibrationFlag = !data.UserData.vibrationFlag;
    // Saved right here, so the choice is kept even if the player leaves through Home.
    data.SaveUserData();
    ShowVibration(data.UserData.vibrationFlag);
    // The haptics stay silent when vibration has just been switched off.
    framework::VibrationUtil::LongVibration(kHapticSeconds);
}

void GameSettingPanel::ResetSensitivity() {
    PlaceKnob(0.0f);
    _sensitivityNum = 0.0f;
}

void GameSettingPanel::Continue() {
    ReportManager::Instance().ReportData(ReportEvent::NormalClick, NormalClickEvent::GameSetting_Continue);
    DataManager& data = DataManager::Instance();
    data.UserData.sensitivityNum = _sensitivityNum;
    data.UserData.audioOffsetMs = _audioOffsetMs;
    data.SaveUserData();
    HidePanel();
    // The callback captures nothing of the panel, so it stays valid whatever HidePanel does to it.
    // The run may end within the half second, hence the check for an instance.
    framework::TimerManager::WaitFixedUpdateTimeToDo(kResumeDelay, [] {
        if (RunState::HasInstance()) RunState::Instance().ResumeGame();
    });
}

void GameSettingPanel::Home() {
    ReportManager::Instance().ReportData(ReportEvent::NormalClick, NormalClickEvent::GameSetting_GoHome);
    PanelManager& panels = PanelManager::Instance();
    // From here on no member of this panel is used, since clearing the panels may take this one
    // with it.
    panels.ClearPanel();
    DownloadManager::Instance().ClearAudioClips();
    panels.LoadSceneAsync(std::string(Scene::Home), nullptr);
}

}  // namespace lumo
