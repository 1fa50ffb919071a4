#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "panels/panel_base.h"
#include "panels/run_loading_screen.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace lumo {

// The run's loading screen. Its bar shows the loaders' progress scaled down to a random 60 … 94 %
// until the game scene is ready; the game scene then finishes it to 100 % and hides it.
//
// Children: "progressBar/bar" (a filled Image) and "progressBar/progressText" (a Text).
class GameLoadPanel final : public PanelBase, public RunLoadingScreen {
public:
    LUMO_COMPONENT(GameLoadPanel)

    // Runs the game's loaders; reports progress in 0 … 1 after each one finishes, or why the run
    // cannot load.
    using ResourceLoader = std::function<void(std::function<void(float)> progress,
                                              std::function<void(const std::string&)> failed)>;
    // The loader Show uses; without one, LoadAssets.LoadGameRes.
    static void SetGameResLoader(ResourceLoader loader) { gameResLoader_ = std::move(loader); }

    static constexpr float kBlendSeconds = 1.0f;
    static constexpr float kFinishSeconds = 0.5f;
    static constexpr float kHideDelay = 0.5f;

    float _progressNum = 0.0f;
    float _randNum = 1.0f;

    void Awake() override;
    // Keeps itself as the global state's GameLoadPanel, marks the run as under way, hides the
    // diamond counter, resets the bar and starts loading.
    void Show() override;
    // Blends the bar to full, then hides the screen half a second later.
    void Hide();
    // One loader report.
    void Progress(float p);
    // The run cannot load: a tip says why and the screen goes, leaving the player where the run
    // was started (the scene under this screen was never changed).
    void Fail(const std::string& reason);

    float shownFill() const;
    const std::string& shownText() const;

private:
    void SetShown(float value);

    engine::Weak<engine::ui::Image> _bar;
    engine::Weak<engine::ui::Text> _text;
    engine::tween::Tween _progressTween;
    bool _sceneRequested = false;
    static inline ResourceLoader gameResLoader_;
};

}  // namespace lumo
