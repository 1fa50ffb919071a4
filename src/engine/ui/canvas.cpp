/*
 * Converts between screen pixels and canvas reference units. The scale is worked out on each call:
 * the topmost canvas's scaler derives it from the current screen size, and the size, point
 * conversions and root frame build on it, so a resize needs no refresh here.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/ui/screen.h"

namespace engine::ui {

void Canvas::Fields(FieldVisitor& v) {
    int mode = static_cast<int>(renderMode);
    v.Field("renderMode", mode);
    if (mode != static_cast<int>(RenderMode::ScreenSpaceOverlay))
        throw std::invalid_argument(fmt::format("Canvas renderMode {}: only 0 (screen-space overlay) exists", mode));
    // Assigned after the check, so a rejected mode leaves renderMode unchanged.
    renderMode = static_cast<RenderMode>(mode);
    v.Field("sortingOrder", sortingOrder);
    v.Field("sortingLayerName", sortingLayerName);
}

bool Canvas::isRootCanvas() const {
    for (const Node* n = node()->parent(); n; n = n->parent())
        if (n->GetComponent<Canvas>()) return false;
    return true;
}

const Canvas* Canvas::rootCanvas() const {
    const Canvas* root = this;
    // Keeps climbing past the first canvas found; the last match is the topmost.
    for (const Node* n = node()->parent(); n; n = n->parent())
        if (const auto* c = n->GetComponent<Canvas>()) root = c;
    return root;
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    const auto* scaler = root->GetComponent<CanvasScaler>();
    if (!scaler || !scaler->enabled()) return 1.0f;
    return scaler->ScaleFor(Screen::size());
}

glm::vec2 Canvas::size() const { return Screen::size() / scaleFactor(); }

glm::vec2 Canvas::ScreenToCanvas(glm::vec2 screen) const {
    const float s = scaleFactor();
    // With a screen 1920 high and scale 2, (100, 1720) becomes (50, 100).
    return {screen.x / s, (Screen::size().y - screen.y) / s};
}

glm::vec2 Canvas::CanvasToScreen(glm::vec2 canvas) const {
    const float s = scaleFactor();
    return {canvas.x * s, Screen::size().y - canvas.y * s};
}

RectTransform::Frame Canvas::RootFrame(glm::vec2 pivot) const {
    const glm::vec2 sz = size();
    RectTransform::Frame f;
    // Offsetting by the pivot cancels against origin: a 1080x1920 canvas with pivot 0.5 starts at
    // (-540, -960) around (540, 960).
    f.rect = Rect{-pivot.x * sz.x, -pivot.y * sz.y, sz.x, sz.y};
    f.origin = pivot * sz;
    return f;
}

void CanvasScaler::Fields(FieldVisitor& v) {
    v.Field("referenceResolution", referenceResolution);
    v.Field("matchWidthOrHeight", matchWidthOrHeight);
    // Written as a negated comparison so that NaN is refused too; ScaleFor divides by both sides.
    if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f))
        throw std::invalid_argument(fmt::format("CanvasScaler referenceResolution {}x{}: both sides must be positive",
                                                referenceResolution.x, referenceResolution.y));
    if (!(matchWidthOrHeight >= 0.0f && matchWidthOrHeight <= 1.0f))
        throw std::invalid_argument(
            fmt::format("CanvasScaler matchWidthOrHeight {}: must be between 0 and 1", matchWidthOrHeight));
}

float CanvasScaler::ScaleFor(glm::vec2 screenSize) const {
    const float logW = std::log2(screenSize.x / referenceResolution.x);
    const float logH = std::log2(screenSize.y / referenceResolution.y);
    // Blending logarithms lets opposite ratios cancel: width 2x and height 0.5x at match 0.5 give
    // 1, where a plain average gives 1.25.
    return std::exp2(logW + (logH - logW) * matchWidthOrHeight);
}

int DrawnPixelSide(const Node& element) {
    const auto* rect = element.GetComponent<RectTransform>();
    if (!rect) return 0;
    const Rect box = rect->rect();
    const Canvas* canvas = element.GetComponentInParent<Canvas>();
    const float scale = canvas ? std::max(canvas->rootCanvas()->scaleFactor(), 1.0f) : 1.0f;
    // Rounds up so a fraction of a pixel still counts: 33.5 units at scale 1.5 is 50.25, giving
    // 51.
    return static_cast<int>(std::ceil(std::max(box.width, box.height) * scale));
}

}  // namespace engine::ui
