#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

enum class RenderMode { ScreenSpaceOverlay = 0 };

// Root of a tree of interface elements drawn over the screen. A root canvas (one with no canvas
// above it) spans the screen; its size in reference units is the screen size divided by the scale
// of its CanvasScaler (1 without one). Nested canvases are laid out like any element and take the
// root canvas's scale, but keep their own sorting order.
class Canvas : public Component {
public:
    LUMO_COMPONENT(Canvas)

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Higher orders are drawn, and hit, above lower ones.
    int sortingOrder = 0;
    std::string sortingLayerName = "Default";

    void Fields(FieldVisitor& v) override;

    bool isRootCanvas() const;
    const Canvas* rootCanvas() const;
    // Screen pixels per reference unit.
    float scaleFactor() const;
    // Canvas size in reference units.
    glm::vec2 size() const;
    // Screen pixels (origin top-left, y down) to canvas space (origin bottom-left, y up) and back.
    glm::vec2 ScreenToCanvas(glm::vec2 screen) const;
    glm::vec2 CanvasToScreen(glm::vec2 canvas) const;
    // The frame of a root canvas, pivoted at `pivot`: it covers (0, 0) to size().
    RectTransform::Frame RootFrame(glm::vec2 pivot) const;
};

// Scales a canvas from its reference resolution to the screen. matchWidthOrHeight 0 matches the
// width (scale = screen width / reference width), 1 the height, values between blend the two
// logarithmically.
class CanvasScaler : public Component {
public:
    LUMO_COMPONENT(CanvasScaler)

    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.0f;

    void Fields(FieldVisitor& v) override;
    float ScaleFor(glm::vec2 screenSize) const;
};

// The longer side of the element's box in screen pixels: what a picture drawn there needs to be
// sharp. Never less than the box in reference units (an element made before its canvas is laid
// out still gets a sharp picture); 0 for a node with no RectTransform.
int DrawnPixelSide(const Node& element);

}  // namespace engine::ui
