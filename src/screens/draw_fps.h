#pragma once

#include <string>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/singleton.h"

namespace engine::ui {
class RectTransform;
class Text;
}  // namespace engine::ui

namespace lumo {

// The frame counter the test screen turns on: counts frames and sums their (unscaled) times, and
// each time the sum reaches 1.5 s shows frames ÷ sum with one decimal and starts again. Drawn as a
// yellow label of font size 30 in a 100 × 40 pixel box at (screen width − 200, 5) from the
// screen's top-left corner, on its own canvas above every other; kept across scene loads.
class DrawFps final : public framework::MonoSingleton<DrawFps> {
public:
    LUMO_COMPONENT(DrawFps)

    static constexpr float kWindowSeconds = 1.5f;
    static constexpr float kRightOffset = 200.0f;
    static constexpr float kTop = 5.0f;
    static constexpr float kWidth = 100.0f;
    static constexpr float kHeight = 40.0f;
    static constexpr int kFontSize = 30;
    static constexpr int kSortingOrder = 1000;

    void Update() override;

    float fps() const { return _fps; }
    const std::string& shownText() const;
    engine::ui::Text* label() const { return _label.get(); }

protected:
    void Init() override;

private:
    void Place();

    engine::Weak<engine::ui::Text> _label;
    engine::Weak<engine::ui::RectTransform> _rect;
    int _frames = 0;
    float _sum = 0.0f;
    float _fps = 0.0f;
};

}  // namespace lumo
