/*
 * Sets the anchored position of interface elements, given either a RectTransform or its node. Both
 * routes check first and throw before anything is written: pointers go through NotNull, nodes
 * through Require.
 */
#include "framework/ui/rect_transform_extension.h"

#include <stdexcept>
#include <string>

namespace framework {

using engine::ui::RectTransform;

namespace {
RectTransform& NotNull(RectTransform* rect) {
    if (!rect) throw std::invalid_argument("anchored position of a null RectTransform");
    return *rect;
}
}  // namespace

// The null test comes first because the second message needs the node's name. The reference
// returned is to the node's own component, so writes through it change the element directly.
RectTransform& RectTransformExtension::Require(engine::Node* node) {
    if (!node) throw std::invalid_argument("interface element expected, got a null node");
    auto* rect = node->GetComponent<RectTransform>();
    if (!rect) throw std::invalid_argument("node '" + node->name() + "' has no RectTransform");
    return *rect;
}

void RectTransformExtension::SetAnchoredPosition(RectTransform* rect, glm::vec2 position) {
    NotNull(rect).anchoredPosition = position;
}

void RectTransformExtension::SetAnchoredPosition(engine::Node* node, glm::vec2 position) {
    Require(node).anchoredPosition = position;
}

// Writes one coordinate only: from (3, 8), setting x to 5 gives (5, 8).
void RectTransformExtension::SetAnchoredPositionX(RectTransform* rect, float x) { NotNull(rect).anchoredPosition.x = x; }

void RectTransformExtension::SetAnchoredPositionY(RectTransform* rect, float y) { NotNull(rect).anchoredPosition.y = y; }

}  // namespace framework
