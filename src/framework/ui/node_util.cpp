#include "framework/ui/node_util.h"

#include "framework/ui/rect_transform_extension.h"

namespace framework {

using engine::ui::RectTransform;

float NodeUtil::GetHeight(engine::Node* node) { return RectTransformExtension::Require(node).rect().height; }

void NodeUtil::SetHeight(engine::Node* node, float height) {
    RectTransformExtension::Require(node).SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
}

float NodeUtil::GetAnchoredPosY(engine::Node* node) {
    return RectTransformExtension::Require(node).anchoredPosition.y;
}

void NodeUtil::SetAnchoredPosY(engine::Node* node, float y) {
    RectTransformExtension::SetAnchoredPositionY(&RectTransformExtension::Require(node), y);
}

}  // namespace framework
