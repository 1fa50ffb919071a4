#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/pointer_event_data.h"
#include "panels/panel_base.h"
#include "screens/offset_estimate.h"

namespace engine {
class AudioChannel;
class AudioClip;
}  // namespace engine
namespace engine::ui {
class Text;
}
namespace framework {
class PointerHandleEvent;
}

namespace lumo {

// Measures the player's audio-visual offset (opened by the settings screen's calibrate button):
// 16 clicks heard at 100 BPM to tap along to, then 16 flashes seen in silence, each after a lead-in
// of two beats; the offset offered is the clicks' tap delay minus the flashes'
// (offset_estimate). Accept stores it in the profile and saves; Retry starts over; Cancel (or the
// back key) leaves the profile as it was.
//
// What "heard" and "seen" mean: a tap on a click is placed on the clicks' own channel's time (the
// song position the listener hears now, the clock a run follows), so the click's time is where it
// sits in that clip; a tap on a flash is placed on the frame clock (the game's unscaled time), and
// the flash's time is that of the first frame that drew it. On the headless virtual clock the
// null device consumes audio with the frames, so both clocks run exactly together.
//
// Nodes under "Panel": "icon", "title", "prompt" (Text, set by code), "count" ("3 / 16"), "pad" (the tap
// area: an Image with a PointerHandleEvent) with "flash", "result" with "offsetText" and
// "spreadText", "message" (Text, set by code), "startBtn", "acceptBtn", "retryBtn", "cancelBtn".
class CalibrationPanel final : public PanelBase {
public:
    LUMO_COMPONENT(CalibrationPanel)

    static constexpr int kBeats = 16;
    static constexpr double kBeatSeconds = 0.6;  // 100 BPM
    static constexpr double kLeadInSeconds = 2 * kBeatSeconds;
    static constexpr double kRoundSeconds = kLeadInSeconds + kBeats * kBeatSeconds;  // to a beat past the last
    static constexpr double kFlashSeconds = 0.1;
    static constexpr double kClickSeconds = 0.03;
    // Frame times a hair short of a beat still reach it (sums of frame lengths are not exact).
    static constexpr double kTimeSlack = 1e-4;

    // Text keys.
    static constexpr int kPromptReady = 1001122;
    static constexpr int kPromptSound = 1001123;
    static constexpr int kPromptPicture = 1001124;
    static constexpr int kTooFewTaps = 1001130;
    static constexpr int kTooUneven = 1001131;

    enum class Step { Ready, Sound, Picture, Result };

    // Told the offset stored when the player accepts (the settings screen shows it).
    std::function<void(std::int32_t ms)> onAccepted;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Update() override;

    // The controls' actions (after their sound).
    void Begin();  // the start button
    void Accept();
    void Retry();
    void Cancel();
    void OnPadDown(const engine::ui::PointerEventData& data);

    Step step() const { return _step; }
    const offset_estimate::Estimate& estimate() const { return _estimate; }
    // The clicks: kBeats clicks after the lead-in, then silence (the clip runs on past the round).
    static std::shared_ptr<engine::AudioClip> MakeClickTrack();

private:
    void Show(Step step);
    void ShowCount(int beats);
    void SetPrompt(int key);
    void Finish();
    double ClickTime() const;

    Step _step = Step::Ready;
    engine::Weak<engine::AudioChannel> _clicks;
    engine::Weak<framework::PointerHandleEvent> _pad;
    engine::Weak<engine::Node> _flash;
    engine::Weak<engine::ui::Text> _prompt;
    engine::Weak<engine::ui::Text> _count;
    engine::Weak<engine::ui::Text> _offsetText;
    engine::Weak<engine::ui::Text> _spreadText;
    engine::Weak<engine::ui::Text> _message;
    engine::Weak<engine::ui::Text> _icon;  // headphones, or an eye for the flashes
    engine::Weak<engine::Node> _result;
    engine::Weak<engine::Node> _startBtn;
    engine::Weak<engine::Node> _acceptBtn;
    engine::Weak<engine::Node> _retryBtn;
    engine::Weak<engine::Node> _cancelBtn;
    std::vector<double> _soundTaps;    // on the clicks' channel
    std::vector<double> _pictureTaps;  // on the frame clock
    std::vector<double> _flashes;      // when each flash was first drawn, on the frame clock
    double _pictureStart = 0.0;        // the frame clock at the flashes' round start
    double _flashOffAt = 0.0;
    offset_estimate::Estimate _estimate;
    int _backListener = 0;
    bool _closing = false;
};

}  // namespace lumo
