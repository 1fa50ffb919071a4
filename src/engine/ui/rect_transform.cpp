/*
 * Works out where an element lies in canvas space by walking up its ancestors. Each frame is
 * computed from the parent's frame, ending at a root canvas or an empty frame. Nothing is cached,
 * so a changed field takes effect on the next call, but each query walks the chain again.
 */
#include "engine/ui/rect_transform.h"


#include "engine/ui/canvas.h"

namespace engine::ui {

namespace {

// A root canvas drives the rect of its own node.
const Canvas* DrivingCanvas(const Node* node) {
    const auto* canvas = node->GetComponent<Canvas>();
    return canvas && canvas->isRootCanvas() ? canvas : nullptr;
}

}  // namespace

void RectTransform::Fields(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("sizeDelta", sizeDelta);
}

RectTransform::Frame RectTransform::FrameOf(const Node* node) {
    for (const Node* n = node; n; n = n->parent()) {
        if (const auto* rt = n->GetComponent<RectTransform>()) return rt->frame();
        // Reached only for a root canvas node without a RectTransform, which has no pivot of its
        // own, so the centre is used.
        if (const auto* canvas = DrivingCanvas(n)) return canvas->RootFrame(glm::vec2(0.5f));
    }
    return Frame{};
}

RectTransform::Frame RectTransform::frame() const {
    if (const auto* canvas = DrivingCanvas(node())) return canvas->RootFrame(pivot);
    const Frame parent = FrameOf(node()->parent());
    const glm::vec2 pMin = parent.rect.min();
    const glm::vec2 pSize = parent.rect.size();
    const glm::vec2 aMin = pMin + anchorMin * pSize;
    const glm::vec2 aMax = pMin + anchorMax * pSize;
    // In a parent 1000 wide, anchors 0 and 1 with sizeDelta -40 span 1000 and give a width of 960,
    // 20 short at each side with a centred pivot.
    const glm::vec2 size = (aMax - aMin) + sizeDelta;
    const glm::vec2 pivotInParent = aMin + (aMax - aMin) * pivot + anchoredPosition;
    const glm::vec2 scale{node()->localScale().x, node()->localScale().y};
    Frame f;
    f.rect = Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    f.origin = parent.origin + parent.scale * pivotInParent;
    f.scale = parent.scale * scale;
    return f;
}

std::array<glm::vec2, 4> RectTransform::GetWorldCorners() const {
    const Frame f = frame();
    const glm::vec2 lo = f.rect.min(), hi = f.rect.max();
    auto at = [&](float x, float y) { return f.origin + f.scale * glm::vec2(x, y); };
    return {at(lo.x, lo.y), at(lo.x, hi.y), at(hi.x, hi.y), at(hi.x, lo.y)};
}

Rect RectTransform::canvasRect() const {
    const auto c = GetWorldCorners();
    // Negative scales mirror the corners.
    const glm::vec2 lo = glm::min(c[0], c[2]), hi = glm::max(c[0], c[2]);
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = static_cast<int>(axis);
    const Frame parent = FrameOf(node()->parent());
    // Solves the size formula of frame for sizeDelta: size 300 in a parent 1000 wide with anchors
    // 0.25 and 0.75 gives 300 - 500 = -200.
    sizeDelta[i] = size - parent.rect.size()[i] * (anchorMax[i] - anchorMin[i]);
}

}  // namespace engine::ui
