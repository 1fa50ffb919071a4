/*
 * One-axis setters for a node's position, scale and rotation, built in layers. A public setter
 * passes its own name and an axis (0 for x, 1 for y, 2 for z) to the helper for its property. That
 * helper hands a pair of accessors to SetComponent, which reads the vector, changes one entry and
 * writes the whole vector back. The name travels down only so that the error for a null node can
 * tell which setter was called.
 */
#include "framework/core/transform_extension.h"

#include <stdexcept>
#include <string>

#include "engine/scene/node.h"

namespace framework {
namespace {

engine::Node& Require(engine::Node* node, const char* setter) {
    if (!node) throw std::invalid_argument(std::string("TransformExtension::") + setter + ": the node is null");
    return *node;
}

// With axis 1 and v 5, a value of (1, 2, 3) is written back as (1, 5, 3). The axis indexes the
// vector directly, so it must be 0, 1 or 2.
template <class Get, class Set>
void SetComponent(engine::Node* node, const char* setter, int axis, float v, Get get, Set set) {
    engine::Node& n = Require(node, setter);
    // This is a copy, so the node changes only through the single call to `set`.
    glm::vec3 value = get(n);
    value[axis] = v;
    set(n, value);
}

void Local(engine::Node* node, const char* setter, int axis, float v) {
    SetComponent(node, setter, axis, v, [](engine::Node& n) { return n.localPosition(); },
                 [](engine::Node& n, const glm::vec3& p) { n.SetLocalPosition(p); });
}
// The two axes that are kept are the world ones, whatever the parent's transform is.
void World(engine::Node* node, const char* setter, int axis, float v) {
    SetComponent(node, setter, axis, v, [](engine::Node& n) { return n.position(); },
                 [](engine::Node& n, const glm::vec3& p) { n.SetPosition(p); });
}
void Scale(engine::Node* node, const char* setter, int axis, float v) {
    SetComponent(node, setter, axis, v, [](engine::Node& n) { return n.localScale(); },
                 [](engine::Node& n, const glm::vec3& s) { n.SetLocalScale(s); });
}
// One rotation can be written as different angle triples, for example (180, 0, 0) and (0, 180,
// 180). The two angles kept here are those localEulerAngles() reports, which need not be the
// numbers a caller set earlier.
void Euler(engine::Node* node, const char* setter, int axis, float v) {
    SetComponent(node, setter, axis, v, [](engine::Node& n) { return n.localEulerAngles(); },
                 [](engine::Node& n, const glm::vec3& e) { n.SetLocalEulerAngles(e); });
}

}  // namespace

void TransformExtension::SetActive(engine::Node* node, bool active) { Require(node, "SetActive").SetActive(active); }

void TransformExtension::SetLocalPositionX(engine::Node* node, float v) { Local(node, "SetLocalPositionX", 0, v); }
void TransformExtension::SetLocalPositionY(engine::Node* node, float v) { Local(node, "SetLocalPositionY", 1, v); }
void TransformExtension::SetLocalPositionZ(engine::Node* node, float v) { Local(node, "SetLocalPositionZ", 2, v); }
void TransformExtension::SetPositionX(engine::Node* node, float v) { World(node, "SetPositionX", 0, v); }
void TransformExtension::SetPositionY(engine::Node* node, float v) { World(node, "SetPositionY", 1, v); }
void TransformExtension::SetPositionZ(engine::Node* node, float v) { World(node, "SetPositionZ", 2, v); }
void TransformExtension::SetLocalScaleX(engine::Node* node, float v) { Scale(node, "SetLocalScaleX", 0, v); }
void TransformExtension::SetLocalScaleY(engine::Node* node, float v) { Scale(node, "SetLocalScaleY", 1, v); }
void TransformExtension::SetLocalScaleZ(engine::Node* node, float v) { Scale(node, "SetLocalScaleZ", 2, v); }
void TransformExtension::SetLocalEulerAnglesX(engine::Node* node, float v) { Euler(node, "SetLocalEulerAnglesX", 0, v); }
void TransformExtension::SetLocalEulerAnglesY(engine::Node* node, float v) { Euler(node, "SetLocalEulerAnglesY", 1, v); }
void TransformExtension::SetLocalEulerAnglesZ(engine::Node* node, float v) { Euler(node, "SetLocalEulerAnglesZ", 2, v); }

}  // namespace framework
