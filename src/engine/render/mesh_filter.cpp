/*
 * Turns a set of shape parameters into mesh data and keeps the two in step. Setting a shape,
 * directly or through a field visit that changes it, goes through MakeMesh, which builds a new
 * mesh each time, so a pointer handed out earlier still refers to the mesh it was given. A
 * rejected shape throws before anything is stored.
 */
#include "engine/render/mesh_filter.h"

#include <stdexcept>

#include "engine/math/math.h"

namespace engine {

namespace {

Mesh Make(const MeshFilter::Shape& s) {
    Mesh m;
    if (s.shape == "Strip")
        m = MeshFactory::Strip(s.width, s.depth, s.lengthSegments, s.widthSegments);
    else if (s.shape == "Tube")
        m = MeshFactory::Tube(s.radius, s.depth, s.sides, s.lengthSegments, s.facingInward);
    else if (s.shape == "Quad")
        m = MeshFactory::Quad(s.width, s.height);
    else if (s.shape == "Box")
        m = MeshFactory::Box(s.width, s.height, s.depth);
    else if (s.shape == "Sphere")
        m = MeshFactory::Sphere(s.radius, s.sides, s.rings);
    else if (s.shape == "Capsule")
        m = MeshFactory::Capsule(s.radius, s.height, s.sides, s.rings);
    else if (s.shape == "Cone")
        m = MeshFactory::Cone(s.radius, s.height, s.sides, s.topRadius);
    else if (s.shape == "Torus")
        m = MeshFactory::Torus(s.radius, s.tubeRadius, s.sides, s.rings);
    else
        throw std::invalid_argument("MeshFilter shape \"" + s.shape +
                                    "\" is not one of Strip, Tube, Quad, Box, Sphere, Capsule, Cone, Torus");
    // Normals need only the same quaternion as the vertices, since a rotation without scale keeps
    // their length and their angle to the surface.
    if (s.rotation != glm::vec3(0.0f)) {
        const glm::quat q = math::Euler(s.rotation);
        for (auto& p : m.vertices) p = q * p;
        for (auto& n : m.normals) n = q * n;
    }
    return m;
}

}  // namespace

std::shared_ptr<const Mesh> MeshFilter::MakeMesh(const Shape& shape) {
    if (shape.shape.empty()) return nullptr;
    return std::make_shared<const Mesh>(Make(shape));
}

void MeshFilter::ShapeFields(FieldVisitor& v, Shape& s) {
    v.Field("shape", s.shape);
    v.Field("width", s.width);
    v.Field("depth", s.depth);
    v.Field("height", s.height);
    v.Field("radius", s.radius);
    v.Field("topRadius", s.topRadius);
    v.Field("tubeRadius", s.tubeRadius);
    v.Field("lengthSegments", s.lengthSegments);
    v.Field("widthSegments", s.widthSegments);
    v.Field("sides", s.sides);
    v.Field("rings", s.rings);
    v.Field("facingInward", s.facingInward);
    v.Field("rotation", s.rotation);
}

void MeshFilter::SetShape(const Shape& shape) {
    // Built before either member is assigned, so a shape that throws leaves the old mesh and shape
    // together.
    mesh_ = MakeMesh(shape);
    shape_ = shape;
}

void MeshFilter::Fields(FieldVisitor& v) {
    // The visitor works on a copy: a visit that changes nothing keeps the current mesh and its
    // pointer, and several changed fields cost one rebuild.
    Shape s = shape_;
    ShapeFields(v, s);
    if (!(s == shape_)) SetShape(s);
}

}  // namespace engine
