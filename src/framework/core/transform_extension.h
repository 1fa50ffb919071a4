#pragma once

namespace engine {
class Node;
}

namespace framework {

// One-value setters on a node; each leaves everything else as it was. A null node throws
// std::invalid_argument naming the setter.
class TransformExtension {
public:
    static void SetActive(engine::Node* node, bool active);
    static void SetLocalPositionX(engine::Node* node, float v);
    static void SetLocalPositionY(engine::Node* node, float v);
    static void SetLocalPositionZ(engine::Node* node, float v);
    // World position.
    static void SetPositionX(engine::Node* node, float v);
    static void SetPositionY(engine::Node* node, float v);
    static void SetPositionZ(engine::Node* node, float v);
    static void SetLocalScaleX(engine::Node* node, float v);
    static void SetLocalScaleY(engine::Node* node, float v);
    static void SetLocalScaleZ(engine::Node* node, float v);
    // Degrees; the other two angles are read back from the current rotation.
    static void SetLocalEulerAnglesX(engine::Node* node, float v);
    static void SetLocalEulerAnglesY(engine::Node* node, float v);
    static void SetLocalEulerAnglesZ(engine::Node* node, float v);
};

}  // namespace framework
