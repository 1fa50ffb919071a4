/*
 * Shows start-up progress and chooses where the player goes afterwards. Awake finds the bar and
 * text, and Start launches the loaders, whose reports arrive in Progress or Fail. Each report
 * starts a new blend from the value on screen, and the blend that ends at 1 calls Finish. The
 * callbacks hold the panel weakly, so a report that comes after it is gone is dropped.
 */
#include "screens/load_panel.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/time/time.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "music/music_manager.h"
#include "music/start_game.h"
#include "panels/panel_manager.h"
#include "platform/report_manager.h"
#include "progress/data_manager.h"
#include "screens/load_assets.h"
#include "shared/name_tables.h"

namespace lumo {

namespace tw = engine::tween;

void LoadPanel::Awake() {
    time = engine::Time::realtimeSinceStartup();
    PanelManager::Instance().AddExistPanel(PanelName::LoadPanel, node(), PanelCacheMode::Once);
    if (engine::Node* n = node()->Find("progressBar/bar")) _bar = n->GetComponent<engine::ui::Image>();
    if (engine::Node* n = node()->Find("progressBar/progressText")) _text = n->GetComponent<engine::ui::Text>();
    // Missing children are only logged: SetShown skips them but still advances _progressNum, so
    // start-up can finish without a visible bar.
    if (!_bar || !_text) spdlog::error("LoadPanel: \"progressBar/bar\" or \"progressBar/progressText\" is missing");
    SetShown(0.0f);
}

void LoadPanel::Start() {
    engine::Weak<LoadPanel> self(this);
    LoadAssets::Instance().LoadHomePanelRes(
        [self](float p) {
            if (self) self->Progress(p);
        },
        [self](const std::string& reason) {
            if (self) self->Fail(reason);
        });
}

float LoadPanel::shownFill() const { return _bar ? _bar->fillAmount() : 0.0f; }

const std::string& LoadPanel::shownText() const {
    // The function returns a reference, so the fallback must outlive the call.
    static const std::string none;
    return _text ? _text->text : none;
}

void LoadPanel::SetShown(float value) {
    _progressNum = value;
    if (auto* bar = _bar.get()) bar->SetFillAmount(value);
    // The cast cuts off the fraction: 0.999 shows as 99%, and 100% waits for a full bar.
    if (auto* text = _text.get()) text->text = std::to_string(static_cast<int>(value * 100.0f)) + "%";
}

void LoadPanel::Progress(float p) {
    // Reports can come faster than the blend runs. If 2/5 arrives while the bar is at 0.15 on its
    // way to 0.2, that blend is dropped and a new one runs from 0.15 to 0.4.
    _progressTween.Kill();
    engine::Weak<LoadPanel> self(this);
    _progressTween = tw::FromTo<float>(_progressNum, p, kBlendSeconds,
                                       [self](float v) {
                                           if (self) self->SetShown(v);
                                       })
                         .SetEase(tw::Ease::InSine)
                         .SetLink(node())
                         .OnComplete([self] {
                             // Blends towards 0.2 or 0.8 complete here too, so the value is
                             // tested; the last report, 5/5, is exactly 1. The flag keeps Finish
                             // from running twice.
                             if (self && self->_progressNum >= 1.0f && !self->_finished) self->Finish();
                         });
}

void LoadPanel::Fail(const std::string& reason) {
    // The bar stays where it is; the player is told why instead of waiting for nothing.
    _failure += (_failure.empty() ? "" : "; ") + reason;
    // Fail is called from inside a loader's own error handling, so an exception from the tip is
    // caught here and does not travel back into that loader.
    try {
        PanelManager::Instance().ShowMessageTip(reason);
    } catch (const std::exception& e) {
        spdlog::error("start-up: {} (no tip: {})", reason, e.what());  // the tip templates are what failed
    }
}

void LoadPanel::Finish() {
    // Set before anything else, so finished() already holds while finishStep runs.
    _finished = true;
    const int seconds = static_cast<int>(engine::Time::realtimeSinceStartup() - time);
    ReportManager::Instance().ReportData(ReportEvent::Load, LoadEvent::load_time, seconds);
    if (finishStep) {
        finishStep();
        return;
    }
    DataManager& data = DataManager::Instance();
    if (data.UserData.firstGame) {
        const std::vector<std::string> songs = MusicManager::Instance().GetSettlementMusic(true);
        if (!songs.empty()) {
            // Cleared and saved before the run starts, so a launch broken off during that run does
            // not count as the first again. With no song to play the flag stays set.
            data.UserData.firstGame = false;
            data.SaveUserData();
            StartGame(songs.front());
            return;
        }
        // Nothing unlocked to play yet: the first run waits for a later launch, the player goes home.
        spdlog::warn("first launch: no unlocked song to start with; going to the home screen");
    }
    // The callback hides the panel by name and captures nothing, so it does not depend on this
    // object still existing.
    PanelManager::Instance().LoadSceneAsync(std::string(Scene::Home), [] {
        PanelManager::Instance().HidePanel(PanelName::LoadPanel);
    });
}

}  // namespace lumo
