#pragma once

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
// continue (resumes the run on the next touch) and home (abandons the run).
//
// Nodes under "backBord": "vibration/vibrationText" (Text), "vibration/vibrationBtn" (Button and
// Image) with its knob "btn", "sensitivity/bar/sensitivityBtn" (the slider knob, with a
// PointerHandleEvent), "sensitivity/sensitivityResetBtn", "homeBtn", "continueBtn".
class GameSettingPanel final : public PanelBase {
public:
    LUMO_COMPONENT(GameSettingPanel)

    static constexpr float kSliderHalfWidth = 220.0f;
    static constexpr float kVibrationKnobX = 23.0f;
    static constexpr float kHapticSeconds = 0.5f;
    static constexpr float kResumeDelay = 0.5f;
    static constexpr int kVibrationOnText = 1001025;  // the off text is the next key

    float _sensitivityNum = 0.0f;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    // The controls' actions (after their sound).
    void ToggleVibration();
    void ResetSensitivity();
    void Continue();
    void Home();
    void OnKnobDrag(const engine::ui::PointerEventData& data);

    float knobX() const;

private:
    void ShowVibration(bool on);
    void PlaceKnob(float sensitivity);

    engine::Weak<engine::Node> vibrationText;
    engine::Weak<engine::Node> vibrationBtn;
    engine::Weak<engine::ui::RectTransform> btn;
    engine::Weak<engine::Node> sensitivityBtn;
    engine::Weak<engine::ui::RectTransform> sensitivityRcTransform;
    engine::Weak<engine::Node> sensitivityResetBtn;
    engine::Weak<engine::Node> homeBtn;
    engine::Weak<engine::Node> continueBtn;
    engine::Weak<framework::PointerHandleEvent> _pointerHandleEvent;
};

}  // namespace lumo
