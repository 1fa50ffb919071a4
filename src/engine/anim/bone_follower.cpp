/*
 * Finds a bone once by path among the node's ancestors, then copies its world placement onto the
 * node at each Follow.
 */
#include "engine/anim/bone_follower.h"

#include "engine/assets/asset_error.h"

namespace engine {

void BoneFollower::Awake() {
    Node* found = nullptr;
    for (Node* up = node()->parent(); up && !found; up = up->parent()) found = up->Find(bone);
    if (bone.empty() || !found)
        throw AssetError("BoneFollower on \"" + node()->name() + "\": no ancestor holds the bone \"" + bone + "\"");
    target_ = found;
}

void BoneFollower::Follow() {
    Node* b = target_.get();
    // A target that no longer exists leaves the node where it last was instead of failing.
    if (!b) return;
    node()->SetPosition(b->TransformPoint(offset));
    if (followRotation) node()->SetRotation(b->rotation());
}

void BoneFollower::Fields(FieldVisitor& v) {
    v.Field("bone", bone);
    v.Field("offset", offset);
    v.Field("followRotation", followRotation);
}

}  // namespace engine
