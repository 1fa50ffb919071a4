#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/scene/object.h"
#include "engine/tween/tween.h"
#include "framework/core/expand_behaviour.h"

namespace engine::ui {
class Image;
class RectTransform;
}  // namespace engine::ui

namespace lumo {

// Base of every screen: its registered name and the open and close animations. The parts are
// children found by name, each optional: "BackGround" (an Image, the full-screen dimmer),
// the window that pops (at PanelPath) and "ForbidTouch" (an input blocker shown while the window moves).
class PanelBase : public framework::ExpandBehaviour {
public:
    static constexpr float kDimAlpha = 180.0f / 255.0f;
    static constexpr float kOpenDimSeconds = 0.5f;
    static constexpr float kOpenPopSeconds = 0.2f;   // to 1.2, then the same back to 1
    static constexpr float kCloseDimSeconds = 0.3f;
    static constexpr float kCloseGrowSeconds = 0.1f;  // to 1.2
    static constexpr float kCloseShrinkSeconds = 0.2f;  // to 0

    std::string Name;
    // Where the window sits under the screen (scene data; "Panel" unless the template says otherwise).
    std::string PanelPath = "Panel";
    engine::Weak<engine::ui::Image> BackGround;
    engine::Weak<engine::ui::RectTransform> Panel;
    engine::Weak<engine::Node> ForbidTouch;
    const glm::vec4 _colorArr[2] = {glm::vec4(0.0f), glm::vec4(0.0f, 0.0f, 0.0f, kDimAlpha)};

    void Fields(engine::FieldVisitor& v) override;

    // Dimmer transparent, window at scale 0.
    void BeforeShowPanel();
    // Dims the background and pops the window in, blocking input while the window moves.
    void ShowPanel();
    // Undims, pops the window out and then has the panel manager hide the panel by Name. A panel
    // without a window is hidden at once. A second call while closing does nothing.
    void HidePanel();

    bool IsClosing() const { return _closing; }
    bool IsAnimating() const { return _windowTween.IsActive(); }

protected:
    void OnEnable() override;
    // Finds the optional parts (once).
    void FindParts();

private:
    void SetBlocker(bool shown);
    engine::tween::Tween _dimTween;
    engine::tween::Tween _windowTween;
    bool _partsFound = false;
    bool _closing = false;
};

}  // namespace lumo
