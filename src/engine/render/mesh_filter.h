#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/spline/mesh.h"

namespace engine {

// A node's own mesh, made from a procedural shape of MeshFactory. Pieces bent along a curve hand
// it to their SplineMesh as the source; plain pieces (quads, models) are drawn with it as it is.
//
// Fields: "shape" ("Strip", "Tube", "Quad", "Box", "Sphere", "Capsule", "Cone", "Torus" or "" for
// none), the sizes "width", "depth", "height", "radius", "topRadius", "tubeRadius", the counts "lengthSegments",
// "widthSegments", "sides", "rings", "facingInward", and "rotation" (Euler degrees applied to the
// made mesh). Box takes width, height, depth; Sphere radius, sides, rings; Capsule radius, height,
// sides, rings; Cone radius, topRadius, height, sides (a cylinder when topRadius = radius); Torus
// radius, tubeRadius, sides, rings.
class MeshFilter final : public Component {
public:
    LUMO_COMPONENT(MeshFilter)

    struct Shape {
        std::string shape;
        float width = 1.0f;
        float depth = 1.0f;
        float height = 1.0f;
        float radius = 1.0f;
        int lengthSegments = 1;
        int widthSegments = 1;
        int sides = 16;
        int rings = 6;
        float topRadius = 0.0f;
        float tubeRadius = 0.25f;
        bool facingInward = false;
        glm::vec3 rotation{0.0f};
        bool operator==(const Shape&) const = default;
    };

    // The mesh of a shape; null for "". Throws std::invalid_argument for an unknown shape or sizes
    // MeshFactory refuses.
    static std::shared_ptr<const Mesh> MakeMesh(const Shape& shape);
    // Visits the shape's keys, as this component's fields and inside other components' data.
    static void ShapeFields(FieldVisitor& v, Shape& shape);

    // Throws as MakeMesh does.
    void SetShape(const Shape& shape);
    const Shape& shape() const { return shape_; }
    // Null while the shape is "".
    const std::shared_ptr<const Mesh>& sharedMesh() const { return mesh_; }

    void Fields(FieldVisitor& v) override;

private:
    Shape shape_;
    std::shared_ptr<const Mesh> mesh_;
};

}  // namespace engine
