#pragma once

#include <glm/glm.hpp>

#include "engine/scene/component.h"

namespace engine::ui {

class Canvas;
class RectTransform;

// Base of every visible interface element. Its area is the rect of the RectTransform on the same
// node; without one it covers nothing and is never hit.
class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    // Whether pointer hit testing sees this element (switch off for decoration over controls).
    bool raycastTarget = true;

    void Fields(FieldVisitor& v) override;

    RectTransform* rectTransform() const;
    // The nearest canvas on this node or above it; null when there is none.
    Canvas* canvas() const;
    // The colour's alpha times every enclosing canvas group's alpha.
    float effectiveAlpha() const;
};

}  // namespace engine::ui
