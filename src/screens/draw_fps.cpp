/*
 * Shows an averaged frame rate on a canvas of its own. Init builds the canvas and label and keeps
 * weak references to the label's parts; Update gathers frames until the window is full, then
 * rewrites the text, and calls Place every frame.
 */
#include "screens/draw_fps.h"

#include <fmt/format.h>

#include "engine/scene/engine.h"
#include "engine/scene/node.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"

namespace lumo {

namespace {
// shownText returns a reference, so its fallback must outlive the call.
const std::string kNone;
}

void DrawFps::Init() {
    engine::DontDestroyOnLoad(node());
    // A canvas without a scaler: one unit is one screen pixel, as the box is given.
    if (!node()->GetComponent<engine::ui::RectTransform>()) node()->AddComponent<engine::ui::RectTransform>();
    auto* canvas = node()->AddComponent<engine::ui::Canvas>();
    canvas->sortingOrder = kSortingOrder;
    engine::Node* labelNode = engine::Node::Create("fps", node());
    auto* rect = labelNode->AddComponent<engine::ui::RectTransform>();
    // With anchors and pivot at the top-left corner, anchoredPosition is the offset from that
    // corner, and down is negative: a screen 1280 wide puts the box at (1080, -5).
    rect->anchorMin = rect->anchorMax = glm::vec2(0.0f, 1.0f);
    rect->pivot = glm::vec2(0.0f, 1.0f);
    rect->sizeDelta = glm::vec2(kWidth, kHeight);
    auto* text = labelNode->AddComponent<engine::ui::Text>();
    text->fontSize = kFontSize;
    text->color = glm::vec4(1.0f, 0.92f, 0.016f, 1.0f);  // the engine's yellow
    text->alignment = engine::ui::TextAnchor::UpperLeft;
    text->horizontalOverflow = engine::ui::HorizontalWrapMode::Overflow;
    text->raycastTarget = false;
    text->text = fmt::format("{:.1f}", 0.0f);
    _label = text;
    _rect = rect;
    Place();
}

void DrawFps::Place() {
    // The screen can change size (a window resized): the box follows its right edge.
    if (auto* rect = _rect.get())
        rect->anchoredPosition = glm::vec2(engine::ui::Screen::size().x - kRightOffset, -kTop);
}

void DrawFps::Update() {
    ++_frames;
    _sum += engine::Time::unscaledDeltaTime();
    if (_sum >= kWindowSeconds) {
        // Dividing by the real sum, not the nominal window, keeps the average right when the last
        // frame overshoots: 90 frames in 1.5 s give 60.0.
        _fps = static_cast<float>(_frames) / _sum;
        _frames = 0;
        _sum = 0.0f;
        if (auto* text = _label.get()) text->text = fmt::format("{:.1f}", _fps);
    }
    Place();
}

const std::string& DrawFps::shownText() const {
    auto* text = _label.get();
    return text ? text->text : kNone;
}

}  // namespace lumo
