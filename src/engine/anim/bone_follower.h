#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"

namespace engine {

// Keeps its node on a bone of an animated rig that is not its parent: attachment points that
// must stay at fixed paths in a template (a chest socket, a head anchor) yet move with the pose.
// It follows in LateUpdate, after the animator has written the frame's pose, and once at Start.
//
// Fields: "bone" (a path looked up under this node's ancestors, nearest first), "offset" (a point
// in the bone's space), "followRotation" (take the bone's world rotation too; else keep our own).
// A bone that no ancestor holds throws AssetError at Awake naming it.
class BoneFollower final : public Component {
public:
    LUMO_COMPONENT(BoneFollower)

    std::string bone;
    glm::vec3 offset{0.0f};
    bool followRotation = true;

    Node* target() const { return target_.get(); }
    // Moves the node onto the bone now.
    void Follow();

    void Awake() override;
    void Start() override { Follow(); }
    void LateUpdate() override { Follow(); }
    void Fields(FieldVisitor& v) override;

private:
    Weak<Node> target_;
};

}  // namespace engine
