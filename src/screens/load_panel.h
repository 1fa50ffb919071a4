#pragma once

#include <functional>
#include <string>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "panels/panel_base.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace lumo {

// The start-up loading screen, part of the first scene. It runs the five start-up loaders and
// blends its bar towards each report; once the bar is full it reports how long loading took and
// either starts the first launch's run (clearing the profile's firstGame) or loads the home scene.
//
// Children: "progressBar/bar" (a filled Image) and "progressBar/progressText" (a Text).
class LoadPanel final : public PanelBase {
public:
    LUMO_COMPONENT(LoadPanel)

    static constexpr float kBlendSeconds = 0.5f;

    float _progressNum = 0.0f;  // the shown progress
    double time = 0.0;          // real time since start-up at creation
    // Runs in place of the first launch's run or the home scene once the bar is full (tools that
    // go straight into a run of their own choosing); empty for the game's own way on.
    std::function<void()> finishStep;

    void Awake() override;
    void Start() override;
    // One loader report, progress in 0 … 1.
    void Progress(float p);

    float shownFill() const;
    const std::string& shownText() const;
    // The bar was full and the way on was taken.
    bool finished() const { return _finished; }
    // Why start-up stopped short (a loader that failed), empty while none has.
    const std::string& failure() const { return _failure; }

private:
    void SetShown(float value);
    void Fail(const std::string& reason);
    void Finish();

    engine::Weak<engine::ui::Image> _bar;
    engine::Weak<engine::ui::Text> _text;
    engine::tween::Tween _progressTween;
    bool _finished = false;
    std::string _failure;
};

}  // namespace lumo
