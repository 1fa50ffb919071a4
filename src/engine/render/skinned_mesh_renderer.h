#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/spline/mesh.h"

namespace engine {

// A body part set that follows a rig: one material and a list of rigid pieces, each riding on a
// bone node. The renderer draws every part at bone->localToWorldMatrix() * offset while the
// component is enabled and its node active in the hierarchy, so an animator moving the bones
// moves the pieces.
//
// Bones are found at Awake. A bone path is looked up under the renderer's ancestors, nearest
// first (the body at "Model/group2/body" finds "Hips/Spine" under "Model"); "" is the renderer's
// own node. A path that no ancestor holds throws AssetError naming it.
//
// Fields: "material" (as MeshRenderer's), and "parts": an array of
//   {"bone": "Hips/Spine", "shape": "Box", "width": 0.5, "height": 0.6, "depth": 0.3,
//    "position": [x, y, z], "rotation": [Euler degrees], "scale": [x, y, z]}
// where the shape keys are MeshFilter's and position / rotation / scale place the piece on its bone.
class SkinnedMeshRenderer final : public Component {
public:
    LUMO_COMPONENT(SkinnedMeshRenderer)

    // A piece as data: what the file holds.
    struct PartShape {
        std::string bone;
        MeshFilter::Shape shape;
        glm::vec3 position{0.0f};
        glm::vec3 rotation{0.0f};  // Euler degrees
        glm::vec3 scale{1.0f};
        bool operator==(const PartShape&) const = default;
    };
    // A piece as drawn. `bone` reads as absent once that node is destroyed; such parts are skipped.
    struct Part {
        Weak<Node> bone;
        std::shared_ptr<const Mesh> mesh;
        glm::mat4 offset{1.0f};
    };

    Material& material() { return material_; }
    const Material& material() const { return material_; }
    // Copies `material` in (skins replace the whole material).
    void SetMaterial(const Material& material) { material_ = material; }

    // Replaces the pieces; meshes are made at once (throws std::invalid_argument for a bad shape),
    // bones are found again now when the component is already awake, else at Awake.
    void SetPartShapes(std::vector<PartShape> shapes);
    const std::vector<PartShape>& partShapes() const { return shapes_; }
    // The resolved pieces, one per shape, in order; empty before Awake.
    const std::vector<Part>& parts() const { return parts_; }
    // Finds the bones now (Awake does it); throws AssetError for a missing bone.
    void ResolveBones();

    // The world-space box around every drawn piece's vertices; false when nothing is drawn.
    bool WorldBounds(glm::vec3& min, glm::vec3& max) const;

    void Awake() override;
    void Fields(FieldVisitor& v) override;

private:
    Material material_;
    std::vector<PartShape> shapes_;
    std::vector<std::shared_ptr<const Mesh>> meshes_;  // one per shape
    std::vector<Part> parts_;
    bool awake_ = false;
};

}  // namespace engine
