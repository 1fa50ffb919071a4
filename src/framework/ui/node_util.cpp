/*
 * Reads and writes the height and vertical place of an interface node by way of its RectTransform,
 * and looks up child nodes with a logged error when one is absent. The geometry helpers go through
 * RectTransformExtension::Require, so they share its checks.
 */
#include "framework/ui/node_util.h"

#include <spdlog/spdlog.h>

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

// Unlike the helpers above, a miss gives a null result and no exception, so callers must test it.
// The root itself must not be null.
engine::Node* NodeUtil::Required(engine::Node* root, const char* path, const char* owner) {
    engine::Node* n = root->Find(path);
    if (!n) spdlog::error("{}: \"{}\" is missing", owner, path);
    return n;
}

}  // namespace framework
