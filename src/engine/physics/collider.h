#pragma once

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

// Axis-aligned world bounds.
struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    bool Overlaps(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
};

// A shape in world space as the convex hull of a few points grown by a radius: a sphere is one
// point, a capsule a segment, a box its eight corners with no radius.
struct ConvexCore {
    std::array<glm::vec3, 8> points{};
    int count = 0;
    float radius = 0.0f;
    Aabb Bounds() const;
};

enum class ColliderShape { Box, Sphere, Capsule, Tube };

// A volume attached to a node, placed by the node's world transform. Colliders under a Rigidbody
// move with it and are swept between physics steps; the others are the volumes they meet. A pair
// reports trigger enter / stay / exit when at least one of the two is a trigger.
class Collider : public Component {
public:
    ~Collider() override;

    ColliderShape shape() const { return shape_; }
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger) { isTrigger_ = trigger; }
    // In the node's local space.
    const glm::vec3& center() const { return center_; }
    void SetCenter(const glm::vec3& center);
    // The nearest enabled Rigidbody on this node or above it; null for a volume that stays put.
    Rigidbody* attachedRigidbody() const;

    // Bumped by every change of the shape's own settings.
    std::uint64_t shapeVersion() const { return shapeVersion_; }
    // The shape under a world transform; Tube colliders have no fixed core and leave it empty.
    virtual void BuildCore(const glm::mat4& localToWorld, ConvexCore& out) const = 0;

    // "isTrigger", "center".
    void Fields(FieldVisitor& v) override;
    void OnEnable() final;
    void OnDisable() final;
    void OnDestroy() final;

protected:
    explicit Collider(ColliderShape shape) : shape_(shape) {}
    void Touch() { ++shapeVersion_; }

private:
    friend class PhysicsWorld;
    ColliderShape shape_;
    bool isTrigger_ = false;
    glm::vec3 center_{0.0f};
    std::uint64_t shapeVersion_ = 1;
    std::uint64_t worldSeq_ = 0;  // registration in the physics world; 0 when not registered
};

// A box of `size` around the centre, scaled, rotated (and sheared) with the node.
class BoxCollider final : public Collider {
public:
    LUMO_COMPONENT(BoxCollider)
    BoxCollider() : Collider(ColliderShape::Box) {}
    const glm::vec3& size() const { return size_; }
    // Each edge 0 or more; throws std::invalid_argument otherwise.
    void SetSize(const glm::vec3& size);
    void BuildCore(const glm::mat4& localToWorld, ConvexCore& out) const override;
    // Adds "size".
    void Fields(FieldVisitor& v) override;

private:
    glm::vec3 size_{1.0f};
};

// A ball. Under a non-uniform scale it stays round, its radius grown by the largest axis scale.
class SphereCollider final : public Collider {
public:
    LUMO_COMPONENT(SphereCollider)
    SphereCollider() : Collider(ColliderShape::Sphere) {}
    float radius() const { return radius_; }
    // 0 or more; throws std::invalid_argument otherwise.
    void SetRadius(float radius);
    void BuildCore(const glm::mat4& localToWorld, ConvexCore& out) const override;
    // Adds "radius".
    void Fields(FieldVisitor& v) override;

private:
    float radius_ = 0.5f;
};

// A capsule along a local axis (0 x, 1 y, 2 z), `height` from end to end including the caps. Its
// height scales with that axis, its radius with the larger of the other two; a height below twice
// the radius makes a ball.
class CapsuleCollider final : public Collider {
public:
    LUMO_COMPONENT(CapsuleCollider)
    CapsuleCollider() : Collider(ColliderShape::Capsule) {}
    float radius() const { return radius_; }
    float height() const { return height_; }
    int direction() const { return direction_; }
    // Each throws std::invalid_argument on a negative length or an axis other than 0, 1, 2.
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetDirection(int axis);
    void BuildCore(const glm::mat4& localToWorld, ConvexCore& out) const override;
    // Adds "radius", "height", "direction".
    void Fields(FieldVisitor& v) override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace engine
