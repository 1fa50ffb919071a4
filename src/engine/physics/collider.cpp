/*
 * Turns box, sphere and capsule settings into one common form, a few points plus a radius, and
 * keeps each collider's registration with the physics world in step with its component life.
 * Setters check a value, store it and call Touch. BuildCore applies the given matrix to the
 * current settings and fills a ConvexCore, whose bounds are the box around its points grown by the
 * radius. Enabling adds the collider to a world that already exists, disabling deactivates it, and
 * destruction removes it.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

void RequireLength(float value, const char* what) {
    // Written as a negated comparison so that NaN, which fails every ordering test, is rejected
    // too; isfinite then catches infinity.
    if (!(value >= 0.0f) || !std::isfinite(value))
        throw std::invalid_argument(std::string(what) + " must be a finite length of 0 or more, got " +
                                    std::to_string(value));
}

glm::vec3 Apply(const glm::mat4& m, const glm::vec3& p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

}  // namespace

Aabb ConvexCore::Bounds() const {
    // Starts from the first point, so count must be at least 1.
    Aabb b{points[0], points[0]};
    for (int i = 1; i < count; ++i) {
        b.min = glm::min(b.min, points[static_cast<std::size_t>(i)]);
        b.max = glm::max(b.max, points[static_cast<std::size_t>(i)]);
    }
    b.min -= glm::vec3(radius);
    b.max += glm::vec3(radius);
    return b;
}

Collider::~Collider() {
    if (worldSeq_ != 0)
        if (auto* w = PhysicsWorld::Stored()) w->Remove(*this, false);
}

void Collider::SetCenter(const glm::vec3& center) {
    center_ = center;
    Touch();
}

Rigidbody* Collider::attachedRigidbody() const {
    // The search begins at the collider's own node, and an inactive or disabled body is passed
    // over in favour of one further up.
    for (const Node* n = node(); n; n = n->parent())
        if (auto* body = n->GetComponent<Rigidbody>(); body && body->isActiveAndEnabled()) return body;
    return nullptr;
}

void Collider::Fields(FieldVisitor& v) {
    v.Field("isTrigger", isTrigger_);
    v.Field("center", center_);
    // The visitor may have written to the members directly, bypassing SetCenter, so the change is
    // signalled here.
    Touch();
}

void Collider::OnEnable() {
    if (PhysicsWorld::HasInstance()) PhysicsWorld::Instance().Add(*this);
}

void Collider::OnDisable() {
    if (worldSeq_ != 0)
        if (auto* w = PhysicsWorld::Stored()) w->Deactivate(*this);
}

void Collider::OnDestroy() {
    if (worldSeq_ != 0)
        if (auto* w = PhysicsWorld::Stored()) w->Remove(*this, true);
}

void BoxCollider::SetSize(const glm::vec3& size) {
    // All three sides are checked before any is stored, so a rejected size leaves the old one in
    // place.
    for (int i = 0; i < 3; ++i) RequireLength(size[i], "BoxCollider size");
    size_ = size;
    Touch();
}

void BoxCollider::BuildCore(const glm::mat4& m, ConvexCore& out) const {
    const glm::vec3 h = size_ * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks the sign on one axis: with size (2, 4, 6), i = 5 gives (1, -2, 3).
        glm::vec3 corner(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        out.points[static_cast<std::size_t>(i)] = Apply(m, center() + corner);
    }
    out.count = 8;
    out.radius = 0.0f;
}

void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    glm::vec3 size = size_;
    v.Field("size", size);
    // The visitor works on a copy, so a value it changes still passes the setter's length check.
    SetSize(size);
}

void SphereCollider::SetRadius(float radius) {
    RequireLength(radius, "SphereCollider radius");
    radius_ = radius;
    Touch();
}

void SphereCollider::BuildCore(const glm::mat4& m, ConvexCore& out) const {
    // The largest axis scale wins, so the shape stays a sphere under uneven scaling: radius 0.5
    // scaled by (1, 2, 3) becomes 1.5.
    float scale = std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
    out.points[0] = Apply(m, center());
    out.count = 1;
    out.radius = radius_ * scale;
}

void SphereCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    float radius = radius_;
    v.Field("radius", radius);
    SetRadius(radius);
}

void CapsuleCollider::SetRadius(float radius) {
    RequireLength(radius, "CapsuleCollider radius");
    radius_ = radius;
    Touch();
}

void CapsuleCollider::SetHeight(float height) {
    RequireLength(height, "CapsuleCollider height");
    height_ = height;
    Touch();
}

void CapsuleCollider::SetDirection(int axis) {
    if (axis < 0 || axis > 2)
        throw std::invalid_argument("CapsuleCollider direction must be 0 (x), 1 (y) or 2 (z), got " +
                                    std::to_string(axis));
    direction_ = axis;
    Touch();
}

void CapsuleCollider::BuildCore(const glm::mat4& m, ConvexCore& out) const {
    const auto axis = static_cast<glm::length_t>(direction_);
    glm::vec3 worldAxis(m[axis]);
    float axisScale = glm::length(worldAxis);
    float radialScale = 0.0f;
    for (glm::length_t i = 0; i < 3; ++i)
        if (i != axis) radialScale = std::max(radialScale, glm::length(glm::vec3(m[i])));
    float radius = radius_ * radialScale;
    // Height includes both caps: unscaled, height 2 and radius 0.5 put the points 0.5 either side
    // of the centre. A height below twice the radius gives 0, leaving a sphere.
    float half = std::max(0.0f, 0.5f * height_ * axisScale - radius);
    glm::vec3 c = Apply(m, center());
    // An axis scaled to zero has no direction; the zero vector avoids dividing by zero.
    glm::vec3 dir = axisScale > 0.0f ? worldAxis / axisScale : glm::vec3(0.0f);
    out.points[0] = c - dir * half;
    out.points[1] = c + dir * half;
    out.count = 2;
    out.radius = radius;
}

void CapsuleCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    float radius = radius_, height = height_;
    int direction = direction_;
    v.Field("radius", radius);
    v.Field("height", height);
    v.Field("direction", direction);
    SetRadius(radius);
    SetHeight(height);
    SetDirection(direction);
}

}  // namespace engine
