#pragma once

#include <glm/glm.hpp>

#include "engine/scene/node.h"
#include "engine/ui/rect_transform.h"

namespace framework {

// One-thing setters of an interface element's anchored position. A null element, or a node with
// no RectTransform, throws std::invalid_argument.
class RectTransformExtension {
public:
    static void SetAnchoredPosition(engine::ui::RectTransform* rect, glm::vec2 position);
    static void SetAnchoredPosition(engine::Node* node, glm::vec2 position);
    static void SetAnchoredPositionX(engine::ui::RectTransform* rect, float x);
    static void SetAnchoredPositionY(engine::ui::RectTransform* rect, float y);

    // The node's RectTransform; throws std::invalid_argument naming the node when it has none.
    static engine::ui::RectTransform& Require(engine::Node* node);
};

}  // namespace framework
