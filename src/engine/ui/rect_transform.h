#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine::ui {

// An axis-aligned rectangle: x, y is the minimum corner.
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges count as inside.
    bool Contains(glm::vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

// Layout of an interface element inside its parent element.
//
// Canvas space: reference units of the root canvas, origin at the canvas's bottom-left corner, y up.
// An element's place comes from the RectTransform chain alone: the Node's localPosition and
// rotation are not used by interface layout; the Node's localScale (x, y) scales the element about
// its pivot. The RectTransform of a root canvas is driven by the canvas (its size is the canvas
// size) whatever its own fields say. Ancestors without a RectTransform are skipped.
class RectTransform : public Component {
public:
    LUMO_COMPONENT(RectTransform)

    enum class Axis { Horizontal = 0, Vertical = 1 };

    // Anchors are fractions of the parent rect; pivot is a fraction of this rect; anchoredPosition
    // is the pivot's offset from the anchor reference point; sizeDelta is the size beyond the
    // anchors' span (the plain size when both anchors coincide).
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};

    void Fields(FieldVisitor& v) override;

    // Where an element sits in canvas space: canvasPoint = origin + scale * localPoint, where local
    // points are relative to the element's pivot.
    struct Frame {
        Rect rect;               // local, pivot at the origin
        glm::vec2 origin{0.0f};  // the pivot in canvas space
        glm::vec2 scale{1.0f};
    };

    // The element's rectangle in its own space (pivot at the origin).
    Rect rect() const { return frame().rect; }
    Frame frame() const;
    // Canvas-space corners: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec2, 4> GetWorldCorners() const;
    // The canvas-space bounds of the element.
    Rect canvasRect() const;
    // Changes sizeDelta so that the rect has `size` along `axis` with the anchors as they are.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The frame that children of `node` are laid out in: the nearest ancestor-or-self element,
    // or the root canvas; an empty frame at the origin when there is none.
    static Frame FrameOf(const Node* node);
};

}  // namespace engine::ui
