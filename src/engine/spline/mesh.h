#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// Triangle mesh data. Front faces wind clockwise seen from the front (left-handed), which makes
// cross(b - a, c - a) of a triangle (a, b, c) point out of its front. normals and uvs are either
// empty or one per vertex.
struct Mesh {
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> triangles;  // three indices per triangle

    bool operator==(const Mesh&) const = default;
    std::size_t triangleCount() const { return triangles.size() / 3; }
    void Clear();  // keeps the buffers' capacity
    // Empty when the data is consistent, else what is wrong.
    std::string Problem() const;
    // Throws std::invalid_argument naming `what` and the problem.
    void Validate(std::string_view what) const;
};

// Procedural source meshes for curve meshes and simple pieces. Lengths run along +z, except for
// the upright solids (capsule, cone), which stand along +y like the body parts they make.
namespace MeshFactory {
// A flat strip on the xz plane facing +y: x in [-width/2, width/2], z in [0, depth], with
// `lengthSegments` rows along z and `widthSegments` columns across.
Mesh Strip(float width, float depth, int lengthSegments = 1, int widthSegments = 1);
// An open tube around the z axis, z in [0, depth], `sides` around and `lengthSegments` rows.
// Faces point outwards, or inwards when the tube is seen from inside (a pipe around a road).
Mesh Tube(float radius, float depth, int sides = 16, int lengthSegments = 1, bool facingInward = false);
// A width x height quad on the xy plane centred on the origin, facing -z (towards a viewer in front).
Mesh Quad(float width = 1.0f, float height = 1.0f);
// A closed width (x) x height (y) x depth (z) box centred on the origin, flat-shaded.
Mesh Box(float width = 1.0f, float height = 1.0f, float depth = 1.0f);
// A closed sphere centred on the origin with `sides` around the y axis and `rings` from pole to pole.
Mesh Sphere(float radius = 0.5f, int sides = 8, int rings = 6);
// A closed capsule along y centred on the origin; `height` is end to end and at least 2 x radius.
// Each cap has rings / 2 bands (at least one).
Mesh Capsule(float radius = 0.5f, float height = 2.0f, int sides = 8, int rings = 4);
// A closed cone (or a frustum when topRadius > 0) standing on the xz plane: base of `radius` at
// y = 0, top of `topRadius` at y = height.
Mesh Cone(float radius = 0.5f, float height = 1.0f, int sides = 8, float topRadius = 0.0f);
// A closed ring lying on the xz plane around the y axis: `radius` from the axis to the middle of the
// tube, `tubeRadius` thick, `sides` around the axis and `rings` around the tube. Halos and portals.
Mesh Torus(float radius = 1.0f, float tubeRadius = 0.25f, int sides = 24, int rings = 8);
}  // namespace MeshFactory

}  // namespace engine
