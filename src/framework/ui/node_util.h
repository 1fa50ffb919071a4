#pragma once

#include "engine/scene/node.h"

namespace framework {

// Height and vertical place of an interface element, by node. A null node or one with no
// RectTransform throws std::invalid_argument.
class NodeUtil {
public:
    // The element's rect height; setting it keeps the width and the anchors.
    static float GetHeight(engine::Node* node);
    static void SetHeight(engine::Node* node, float height);
    static float GetAnchoredPosY(engine::Node* node);
    static void SetAnchoredPosY(engine::Node* node, float y);

    // The node at `path` under `root`; when it is missing, null, and the error names `owner`
    // and the path (a screen goes on without a part its template lost).
    static engine::Node* Required(engine::Node* root, const char* path, const char* owner);
};

}  // namespace framework
