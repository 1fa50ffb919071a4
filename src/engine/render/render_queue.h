#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/material.h"
#include "engine/scene/object.h"
#include "engine/spline/mesh.h"

namespace engine {

class Camera;
class Component;
class Scene;

// One mesh to draw this frame, as the scene holds it; no graphics API involved.
struct DrawItem {
    const Mesh* mesh = nullptr;
    // Who owns the mesh and its version, so a renderer can keep uploaded copies: a mesh is the same
    // as last frame while `owner` is alive and `version` has not changed.
    Weak<Component> owner;
    std::shared_ptr<const Mesh> sharedMesh;  // held for meshes shared between nodes
    std::uint64_t version = 0;
    glm::mat4 model{1.0f};
    const Material* material = nullptr;
    bool transparent = false;
    float viewDepth = 0.0f;  // distance along the camera's forward axis
    std::uint32_t sequence = 0;  // hierarchy order: equal depths keep it
};

// The frame's meshes in drawing order: opaque ones front to back, then transparent ones back to
// front. Transparent: "_Alpha" below 1 or a "_Color" alpha below 1. Meshes wholly behind the camera
// are left out.
class RenderQueue {
public:
    // Every active, enabled MeshRenderer of `scenes` with a mesh to draw. A renderer with no mesh
    // source draws a 2 × 2 × 2 box: the stand-in for models that have no mesh data of their own.
    // The lists keep their capacity, so a frame like the last allocates nothing.
    void Collect(std::span<const Scene* const> scenes, const glm::mat4& view);
    void Collect(std::initializer_list<const Scene*> scenes, const glm::mat4& view) {
        Collect(std::span<const Scene* const>(scenes.begin(), scenes.size()), view);
    }

    // The sky's material: a MeshRenderer on a top-level node named "Sky" is not drawn as a mesh;
    // its "_Tint" colours the backdrop. Null when the scenes have none.
    const Material* sky() const { return sky_; }
    static constexpr std::string_view kSkyNode = "Sky";

    const std::vector<DrawItem>& opaque() const { return opaque_; }
    const std::vector<DrawItem>& transparent() const { return transparent_; }
    static bool IsTransparent(const Material& material);
    // The stand-in box (unit normals, uvs per face).
    static const std::shared_ptr<const Mesh>& Box();

private:
    std::vector<DrawItem> opaque_;
    std::vector<DrawItem> transparent_;
    const Material* sky_ = nullptr;
};

// Engine world space is left-handed (x right, y up, z forward) and front faces wind clockwise; the
// camera's projection keeps that handedness into clip space, so the one conversion the graphics API
// needs is to take clockwise triangles as front faces.
constexpr bool kFrontFacesClockwise = true;

}  // namespace engine
