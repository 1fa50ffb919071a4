#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/pointer_event_data.h"
#include "panels/panel_base.h"

namespace engine::ui {
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui
namespace framework {
class PointerHandleEvent;
}

namespace lumo {

// The pause screen of a run: steering sensitivity (a slider and a reset), the vibration toggle,
// the audio offset (a slider and a millisecond down and up), continue (resumes the run on the
// next touch, with the sensitivity and the offset saved) and home (abandons the run).
//
// Nodes under "backBord": "vibration/vibrationText" (Text), "vibration/vibrationBtn" (Button and
// Image) with its knob "btn", "sensitivity/bar/sensitivityBtn" (the slider knob, with a
// PointerHandleEvent), "sensitivity/sensitivityResetBtn", "audioOffset/bar/audioOffsetBtn" (the
// offset's knob, with a PointerHandleEvent), "audioOffset/audioOffsetDownBtn", "audioOffset/
// audioOffsetUpBtn", "audioOffset/audioOffsetText" (Text), "audioOffset/calibrateBtn", "homeBtn",
// "continueBtn".
class GameSettingPanel final : public PanelBase {
public:
    LUMO_COMPONENT(GameSettingPanel)

    static constexpr float kSliderHalfWidth = 220.0f;
    static constexpr float kVibrationKnobX = 23.0f;
    static constexpr float kHapticSeconds = 0.5f;
    static constexpr float kResumeDelay = 0.5f;
    static constexpr int kVibrationOnText = 1001025;  // the off text is the next key

    float _sensitivityNum = 0.0f;
    std::int32_t _audioOffsetMs = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    // The controls' actions (after their sound).
    void ToggleVibration();
    void ResetSensitivity();
    void Continue();
    void Home();
    void OnKnobDrag(const engine::ui::PointerEventData& data);
    // The offset's knob moves it in whole milliseconds; the buttons by one.
    void OnOffsetKnobDrag(const engine::ui::PointerEventData& data);
    void StepAudioOffset(int ms);
    // Opens the calibration screen over this one; an offset accepted there shows here.
    void Calibrate();
    // "+12 ms", "0 ms", "-12 ms".
    static std::string OffsetText(std::int32_t ms);

    float knobX() const;
    float offsetKnobX() const;

private:
    void ShowVibration(bool on);
    void PlaceKnob(float sensitivity);
    void ShowAudioOffset(std::int32_t ms);

    engine::Weak<engine::Node> vibrationText;
    engine::Weak<engine::Node> vibrationBtn;
    engine::Weak<engine::ui::RectTransform> btn;
    engine::Weak<engine::Node> sensitivityBtn;
    engine::Weak<engine::ui::RectTransform> sensitivityRcTransform;
    engine::Weak<engine::Node> sensitivityResetBtn;
    engine::Weak<engine::Node> homeBtn;
    engine::Weak<engine::Node> continueBtn;
    engine::Weak<framework::PointerHandleEvent> _pointerHandleEvent;
    engine::Weak<engine::ui::RectTransform> _offsetKnob;
    engine::Weak<framework::PointerHandleEvent> _offsetDrag;
    engine::Weak<engine::ui::Text> _offsetText;
    float _offsetDragX = 0.0f;  // the knob's place while dragged, before it snaps to a millisecond
};

}  // namespace lumo
