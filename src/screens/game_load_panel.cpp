/*
 * Drives the loading screen from the start of a run until the game scene takes over. Show resets
 * the bar and passes Progress and Fail to the loader as callbacks. Each report replaces the
 * running tween, and the one that completes at full progress requests the scene. Hide runs a last
 * tween to the full bar and then hides the panel. The callbacks hold the panel weakly, so one
 * arriving after its destruction does nothing.
 */
#include "screens/game_load_panel.h"

#include <string>

#include <spdlog/spdlog.h>

#include "engine/random/random.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "music/download_manager.h"
#include "progress/diamond_manager.h"
#include "music/song_catalog.h"
#include "shared/global_manager.h"
#include "shared/name_tables.h"
#include "screens/load_assets.h"
#include "screens/top_panel.h"
#include "panels/panel_manager.h"

namespace lumo {

namespace tw = engine::tween;

void GameLoadPanel::Awake() {
    if (engine::Node* n = node()->Find("progressBar/bar")) _bar = n->GetComponent<engine::ui::Image>();
    if (engine::Node* n = node()->Find("progressBar/progressText")) _text = n->GetComponent<engine::ui::Text>();
    if (!_bar || !_text) spdlog::error("GameLoadPanel: \"progressBar/bar\" or \"progressBar/progressText\" is missing");
}

float GameLoadPanel::shownFill() const { return _bar ? _bar->fillAmount() : 0.0f; }

const std::string& GameLoadPanel::shownText() const {
    static const std::string none;
    return _text ? _text->text : none;
}

void GameLoadPanel::SetShown(float value) {
    if (auto* bar = _bar.get()) bar->SetFillAmount(value);
    // The percentage is cut off, not rounded: 0.796 shows as 79%.
    if (auto* text = _text.get()) text->text = std::to_string(static_cast<int>(value * 100.0f)) + "%";
}

void GameLoadPanel::Show() {
    GlobalManager& global = GlobalManager::Instance();
    global.GameLoadPanel = this;
    global.IsGaming = true;
    if (DiamondManager::HasInstance()) DiamondManager::Instance().SetDiamondBgActive(false);
    // The home screen's status bar goes with it: left up, it lies over the run's pause button.
    if (TopPanel::HasInstance()) TopPanel::Instance().SetTopStatusTransformActive(false);
    // A tween left from an earlier showing has to go before the reset, or it would write its old
    // values over the emptied bar.
    _progressTween.Kill();
    _progressNum = 0.0f;
    _sceneRequested = false;
    SetShown(0.0f);
    // Drawn once per showing, so every report of one load is scaled by the same factor.
    _randNum = static_cast<float>(engine::Random::Range(60, 95)) / 100.0f;
    engine::Weak<GameLoadPanel> self(this);
    auto progress = [self](float p) {
        if (self) self->Progress(p);
    };
    auto failed = [self](const std::string& reason) {
        if (self) self->Fail(reason);
    };
    if (gameResLoader_)
        gameResLoader_(progress, failed);
    else
        LoadAssets::Instance().LoadGameRes(progress, failed);
}

void GameLoadPanel::Fail(const std::string& reason) {
    _progressTween.Kill();
    _sceneRequested = true;  // a late report must not open the game scene
    GlobalManager& global = GlobalManager::Instance();
    global.IsGaming = false;
    // Cleared only while it still points here, so another panel's registration is left alone.
    if (global.GameLoadPanel.get() == this) global.GameLoadPanel = nullptr;
    PanelManager& panels = PanelManager::Instance();
    // A tip keeps its template's text; this one says what went wrong instead.
    panels.ShowMessageTip(reason);
    panels.HidePanel(PanelName::GameLoadPanel);
}

void GameLoadPanel::Progress(float p) {
    // The bar has one writer at a time. Killing the previous blend also drops its completion,
    // leaving the newest report to decide whether the scene opens.
    _progressTween.Kill();
    _progressNum = p;
    engine::Weak<GameLoadPanel> self(this);
    _progressTween = tw::FromTo<float>(shownFill(), p, kBlendSeconds,
                                       [self](float v) {
                                           // The tween runs over the loader's progress and the
                                           // scaling is applied here: with a factor of 0.8, a
                                           // report of 0.5 ends at a fill of 0.4 and a report of 1
                                           // at 0.8.
                                           if (self) self->SetShown(v * self->_randNum);
                                       })
                         .SetEase(tw::Ease::InSine)
                         .SetLink(node())
                         .OnComplete([self] {
                             // Blends for reports below 1 end here without effect. The flag lets
                             // the scene be requested once per showing, and Fail sets it too.
                             if (!self || self->_progressNum < 1.0f || self->_sceneRequested) return;
                             self->_sceneRequested = true;
                             PanelManager::Instance().LoadSceneAsync(std::string(Scene::Game), [] {
                                 DownloadManager::Instance().ClearCoverTexture();
                                 PanelManager::Instance().ClearPanel();
                             });
                         });
}

void GameLoadPanel::Hide() {
    // Not showing (a run set up again without loading, as a retry is): nothing to finish. A hide
    // queued on the hidden screen would wait there and cut its next showing short.
    if (!node()->activeInHierarchy()) return;
    // A loading blend still running would write to the same bar as the one started below.
    _progressTween.Kill();
    engine::Weak<GameLoadPanel> self(this);
    _progressTween = tw::FromTo<float>(shownFill(), 1.0f, kFinishSeconds,
                                       [self](float v) {
                                           // The random factor is left out here, so the bar can
                                           // reach 100%.
                                           if (self) self->SetShown(v);
                                       })
                         .SetEase(tw::Ease::InSine)
                         .SetLink(node())
                         .OnComplete([self] {
                             // The screen may have been hidden during the blend; a delayed hide
                             // queued then could cut the next showing short.
                             if (!self || !self->node()->activeInHierarchy()) return;
                             self->WaitFixedUpdateTimeToDo(kHideDelay, [] {
                                 PanelManager::Instance().HidePanel(PanelName::GameLoadPanel);
                             });
                         });
}

}  // namespace lumo
