/*
 * Turns taps made to clicks and then to flashes into an audio offset for the profile. One step
 * variable steers it: Begin leaves Ready for Sound, Update ends the two rounds by the clock,
 * Finish computes the estimate and enters Result, and Retry goes back to Ready. Show matches the
 * visible nodes to the step, while the tap handler and Update look at the step to decide what to
 * do. The tap and flash lists fill during the rounds, are read in Finish and are emptied by Begin.
 */
#include "screens/calibration_panel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/audio/audio_channel.h"
#include "engine/audio/audio_clip.h"
#include "engine/input/back_key.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "framework/core/language_manager.h"
#include "framework/ui/node_util.h"
#include "framework/ui/pointer_handle_event.h"
#include "music/sound_manager.h"
#include "progress/data_manager.h"
#include "screens/game_setting_panel.h"

namespace lumo {

namespace {

// A short high tick on every beat, made as it plays.
class ClickStream final : public engine::AudioStream {
public:
    // Each sample is computed from its absolute frame index and no state is kept between calls, so
    // a read from any position gives the same clicks. Frames inside the lead-in have a negative t
    // and stay silent.
    void Read(std::int64_t first, int count, float* out, bool) override {
        const double rate = engine::kAudioSampleRate;
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(first + i) / rate - CalibrationPanel::kLeadInSeconds;
            float v = 0.0f;
            if (t >= 0.0) {
                // The 1e-9 keeps a time that rounds to just under a beat from being counted in the
                // beat before. At t = 1.21 the beat is 2 and into is 0.01, so the tick sounds; at
                // t = 1.25 into is 0.05, past the 0.03 s click, and the sample is silent.
                const int beat = static_cast<int>(t / CalibrationPanel::kBeatSeconds + 1e-9);
                const double into = t - beat * CalibrationPanel::kBeatSeconds;
                if (beat < CalibrationPanel::kBeats && into < CalibrationPanel::kClickSeconds)
                    v = static_cast<float>(0.8 * std::exp(-into / 0.006) * std::sin(2.0 * std::numbers::pi * 2000.0 * into));
            }
            // Samples are interleaved in pairs, the same value for both channels, so out needs
            // room for 2 * count floats.
            out[2 * i] = out[2 * i + 1] = v;
        }
    }
};

engine::Node* Required(engine::Node* root, const char* path) { return framework::NodeUtil::Required(root, path, "CalibrationPanel"); }

engine::ui::Text* TextAt(engine::Node* root, const char* path) {
    engine::Node* n = Required(root, path);
    return n ? n->GetComponent<engine::ui::Text>() : nullptr;
}

// A reference whose node is gone is skipped, so callers need no check of their own.
void SetShown(const engine::Weak<engine::Node>& n, bool shown) {
    if (auto* p = n.get()) p->SetActive(shown);
}

}  // namespace

std::shared_ptr<engine::AudioClip> CalibrationPanel::MakeClickTrack() {
    // The round lasts 1.2 + 16 * 0.6 = 10.8 s and the clip 11.8 s. The spare second lets the
    // channel's time pass 10.8, which Update waits for, before the clip runs out.
    const auto frames = static_cast<std::int64_t>(std::llround((kRoundSeconds + 1.0) * engine::kAudioSampleRate));
    return std::make_shared<engine::AudioClip>("calibration clicks", frames, std::make_unique<ClickStream>());
}

void CalibrationPanel::Awake() {
    BeforeShowPanel();
    engine::Node* root = node();
    const std::string window = PanelPath.empty() ? "Panel" : PanelPath;
    auto at = [&](const char* path) { return window + "/" + path; };
    _prompt = TextAt(root, at("prompt").c_str());
    _count = TextAt(root, at("count").c_str());
    _offsetText = TextAt(root, at("result/offsetText").c_str());
    _spreadText = TextAt(root, at("result/spreadText").c_str());
    _message = TextAt(root, at("message").c_str());
    _icon = TextAt(root, at("icon").c_str());
    _result = Required(root, at("result").c_str());
    _flash = Required(root, at("pad/flash").c_str());
    if (engine::Node* pad = Required(root, at("pad").c_str())) {
        _pad = pad->GetComponent<framework::PointerHandleEvent>();
        if (!_pad) _pad = pad->AddComponent<framework::PointerHandleEvent>();
        // Unsubscribing first keeps the handler registered once; registered twice, it would record
        // every tap twice and spoil the measurement.
        _pad->OnDown.Unsubscribe(this, &CalibrationPanel::OnPadDown);
        _pad->OnDown.Subscribe(this, &CalibrationPanel::OnPadDown);
    }
    _startBtn = Required(root, at("startBtn").c_str());
    _acceptBtn = Required(root, at("acceptBtn").c_str());
    _retryBtn = Required(root, at("retryBtn").c_str());
    _cancelBtn = Required(root, at("cancelBtn").c_str());
    OnTapWithSound(_startBtn.get(), [this] { Begin(); });
    OnTapWithSound(_acceptBtn.get(), [this] { Accept(); });
    OnTapWithSound(_retryBtn.get(), [this] { Retry(); });
    OnTapWithSound(_cancelBtn.get(), [this] { Cancel(); });

    auto* clicks = root->AddComponent<engine::AudioChannel>();
    // The channel must stay silent until Begin plays it, as the taps are timed against its
    // position.
    clicks->playOnAwake = false;
    clicks->SetClip(MakeClickTrack());
    _clicks = clicks;
    // The listener holds the panel weakly, so a back key pressed after the panel is gone does
    // nothing. The returned id is kept for OnDestroy to remove.
    _backListener = engine::input::BackKey::Instance().Add([self = engine::Weak<CalibrationPanel>(this)] {
        if (auto* p = self.get()) p->Cancel();
    });
    Show(Step::Ready);
}

void CalibrationPanel::OnEnable() {
    PanelBase::OnEnable();
    ShowPanel();
}

void CalibrationPanel::OnDestroy() {
    if (auto* pad = _pad.get()) pad->OnDown.Unsubscribe(this, &CalibrationPanel::OnPadDown);
    // An id of 0 means no listener was added. The instance check keeps teardown from reaching for
    // a back key singleton that no longer exists.
    if (_backListener != 0 && engine::input::BackKey::HasInstance()) engine::input::BackKey::Instance().Remove(_backListener);
    _backListener = 0;
}

// The position in the clip, lead-in included, which is the same scale as the click times Finish
// builds. It reads 0 when the channel is gone.
double CalibrationPanel::ClickTime() const { return _clicks ? static_cast<double>(_clicks->time()) : 0.0; }

void CalibrationPanel::SetPrompt(int key) {
    if (auto* t = _prompt.get()) t->text = framework::LanguageManager::Instance().GetValue(key);
}

void CalibrationPanel::ShowCount(int beats) {
    // The clamp matters in the lead-in, where Update's formula goes below zero: at t = 0 it gives
    // floor(-2.5) + 1 = -2, shown as 0.
    if (auto* t = _count.get()) t->text = fmt::format("{} / {}", std::clamp(beats, 0, kBeats), kBeats);
}

// Visibility is derived from the step and, for Result, from the estimate's verdict, so Finish has
// to store the estimate before it calls this.
void CalibrationPanel::Show(Step step) {
    _step = step;
    const bool result = step == Step::Result;
    // A result ends in one of two views: the figures with the accept button when an offset is
    // offered, or the message alone when it is refused. Retry is there in both.
    const bool offered = result && _estimate.verdict == offset_estimate::Verdict::Offer;
    if (auto* pad = _pad.get()) pad->node()->SetActive(!result);
    SetShown(_flash, false);
    if (auto* c = _count.get()) c->node()->SetActive(!result);
    SetShown(_result, offered);
    if (auto* m = _message.get()) m->node()->SetActive(result && !offered);
    if (auto* p = _prompt.get()) p->node()->SetActive(!result);
    if (auto* i = _icon.get()) i->icon = step == Step::Picture ? "eye" : "headphones";
    SetShown(_startBtn, step == Step::Ready);
    SetShown(_acceptBtn, offered);
    SetShown(_retryBtn, result);
    SetShown(_cancelBtn, true);
    if (step == Step::Ready) {
        SetPrompt(kPromptReady);
        ShowCount(0);
    } else if (step == Step::Sound) {
        SetPrompt(kPromptSound);
        ShowCount(0);
    } else if (step == Step::Picture) {
        SetPrompt(kPromptPicture);
        ShowCount(0);
    }
}

void CalibrationPanel::Begin() {
    // A press in any other step is ignored, so a running round cannot have its taps wiped.
    if (_step != Step::Ready) return;
    _soundTaps.clear();
    _pictureTaps.clear();
    _flashes.clear();
    Show(Step::Sound);
    if (auto* c = _clicks.get()) {
        c->Stop();
        c->Play();
    }
}

// Each round's taps are stamped with the clock its clicks or flashes are timed on, since Finish
// compares the two directly. Taps in Ready or Result are dropped.
void CalibrationPanel::OnPadDown(const engine::ui::PointerEventData&) {
    if (_step == Step::Sound) _soundTaps.push_back(ClickTime());
    else if (_step == Step::Picture) _pictureTaps.push_back(engine::Time::unscaledTime());
}

void CalibrationPanel::Update() {
    if (_step == Step::Sound) {
        // The first click is at 1.2 s: at t = 1.4 the count below is floor(-0.17) + 1 = 0, and at
        // t = 1.6 it is floor(0.17) + 1 = 1. The sixteenth click, at 10.2 s, is counted at about
        // 10.5 s, before the round ends.
        const double t = ClickTime();
        // Counted half a beat after each click: a count changing on the beat would be a cue to the
        // eye, and this round measures the ear.
        ShowCount(static_cast<int>(std::floor((t - kLeadInSeconds - 0.5 * kBeatSeconds) / kBeatSeconds)) + 1);
        if (t + kTimeSlack >= kRoundSeconds) {
            if (auto* c = _clicks.get()) c->Stop();
            // The flashes' beats are measured from this moment, not from the clip, which has just
            // been stopped.
            _pictureStart = engine::Time::unscaledTime();
            Show(Step::Picture);
        }
    } else if (_step == Step::Picture) {
        const double now = engine::Time::unscaledTime();
        const double into = now - _pictureStart;
        // A flash is drawn by the first frame at or after its beat; that frame's time is its own.
        const std::size_t next = _flashes.size();
        // The number of flashes drawn so far is also the index of the next one: flash 0 is due 1.2
        // s into the round and flash 15 at 10.2 s. At most one is added per frame, and the bound
        // stops a seventeenth.
        if (next < kBeats && into + kTimeSlack >= kLeadInSeconds + static_cast<double>(next) * kBeatSeconds) {
            _flashes.push_back(now);
            _flashOffAt = now + kFlashSeconds;
            SetShown(_flash, true);
            ShowCount(static_cast<int>(_flashes.size()));
        } else if (now + kTimeSlack >= _flashOffAt) {
            SetShown(_flash, false);
        }
        // The last flash is due at 10.2 s, which leaves 0.6 s for its tap before the round closes.
        if (into + kTimeSlack >= kRoundSeconds) Finish();
    }
}

void CalibrationPanel::Finish() {
    std::vector<double> clicks;
    // The clicks' nominal places in the clip: 1.2, 1.8 and so on to 10.2. The flashes need no such
    // list, as the times they were drawn were recorded.
    for (int i = 0; i < kBeats; ++i) clicks.push_back(kLeadInSeconds + i * kBeatSeconds);
    _estimate = offset_estimate::Combine(offset_estimate::Measure(clicks, _soundTaps),
                                         offset_estimate::Measure(_flashes, _pictureTaps));
    const auto& e = _estimate;
    spdlog::info("calibration: clicks {:+.1f} ms (spread {:.1f}, {} of {} taps kept), flashes {:+.1f} ms (spread {:.1f}, "
                 "{} of {} kept): offset {:+d} ms, {}",
                 e.sound.delayMs, e.sound.spreadMs, e.sound.kept, e.sound.taps, e.picture.delayMs, e.picture.spreadMs,
                 e.picture.kept, e.picture.taps, e.offsetMs,
                 e.verdict == offset_estimate::Verdict::Offer ? "offered"
                 : e.verdict == offset_estimate::Verdict::TooFewTaps ? "refused (too few taps kept)"
                                                                     : "refused (too uneven)");
    // The texts are filled in whatever the verdict; Show then decides which of them can be seen.
    if (auto* t = _offsetText.get()) t->text = GameSettingPanel::OffsetText(e.offsetMs);
    if (auto* t = _spreadText.get()) t->text = fmt::format("± {} ms", static_cast<int>(std::lround(e.spreadMs)));
    if (auto* t = _message.get())
        t->text = framework::LanguageManager::Instance().GetValue(
            e.verdict == offset_estimate::Verdict::TooFewTaps ? kTooFewTaps : kTooUneven);
    Show(Step::Result);
}

void CalibrationPanel::Accept() {
    // The closing flag keeps a second press, made while the panel is going away, from saving and
    // reporting again.
    if (_step != Step::Result || _estimate.verdict != offset_estimate::Verdict::Offer || _closing) return;
    DataManager& data = DataManager::Instance();
    // The callback below is given this clamped value, so the caller shows what was stored even
    // when the estimate lay beyond the limit.
    data.UserData.audioOffsetMs =
        std::clamp(_estimate.offsetMs, -UserData::kAudioOffsetLimitMs, UserData::kAudioOffsetLimitMs);
    data.SaveUserData();
    if (onAccepted) onAccepted(data.UserData.audioOffsetMs);
    _closing = true;
    HidePanel();
}

void CalibrationPanel::Retry() {
    if (_closing) return;
    if (auto* c = _clicks.get()) c->Stop();
    // Goes back to Ready, not straight into the clicks, so the player chooses when to start; Begin
    // clears the old taps.
    Show(Step::Ready);
}

void CalibrationPanel::Cancel() {
    if (_closing) return;
    if (auto* c = _clicks.get()) c->Stop();
    // Set directly, without Show: Update and the pad stop acting on the round while the panel
    // closes, and its look is left alone.
    _step = Step::Ready;
    _closing = true;
    HidePanel();
}

}  // namespace lumo
