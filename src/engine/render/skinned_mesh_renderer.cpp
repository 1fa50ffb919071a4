/*
 * Turns part descriptions into meshes and ties them to bone nodes. SetPartShapes builds one mesh
 * per shape, and ResolveBones joins each shape, the mesh at the same index and the node it finds
 * into a Part, which WorldBounds reads. Until the component has woken, SetPartShapes leaves that
 * binding to Awake; afterwards it binds at once. Fields passes the material and the shapes through
 * JSON and goes back through SetPartShapes when the shapes differ.
 */
#include "engine/render/skinned_mesh_renderer.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/asset_error.h"
#include "engine/math/math.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

using nlohmann::json;

namespace {

// Scale acts first, then rotation, then position: with scale 2, no rotation and position (1, 0,
// 0), the vertex (1, 0, 0) lands at (3, 0, 0) in bone space.
glm::mat4 OffsetOf(const SkinnedMeshRenderer::PartShape& s) {
    return glm::translate(glm::mat4(1.0f), s.position) * glm::mat4_cast(math::Euler(s.rotation)) *
           glm::scale(glm::mat4(1.0f), s.scale);
}

// The keys a part may hold besides the shape's.
void PlacementFields(FieldVisitor& v, SkinnedMeshRenderer::PartShape& s) {
    v.Field("bone", s.bone);
    v.Field("position", s.position);
    v.Field("rotation", s.rotation);
    v.Field("scale", s.scale);
}

json PartToJson(SkinnedMeshRenderer::PartShape s) {
    JsonFieldWriter w;
    PlacementFields(w, s);
    MeshFilter::ShapeFields(w, s.shape);
    return w.result();
}

SkinnedMeshRenderer::PartShape PartFromJson(const json& j, std::size_t index) {
    const std::string what = "SkinnedMeshRenderer part " + std::to_string(index);
    if (!j.is_object()) throw std::invalid_argument(what + ": expected an object, got " + j.type_name());
    SkinnedMeshRenderer::PartShape s;
    // A default part written out supplies the accepted keys, so a field added to PlacementFields
    // or ShapeFields needs no second list here.
    const json known = PartToJson(s);
    for (auto& [key, value] : j.items())
        if (!known.contains(key)) throw std::invalid_argument(what + ": unknown key \"" + key + "\"");
    try {
        JsonFieldReader r(j);
        PlacementFields(r, s);
        MeshFilter::ShapeFields(r, s.shape);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(what + ": " + e.what());
    }
    if (s.shape.shape.empty()) throw std::invalid_argument(what + " (bone \"" + s.bone + "\"): no shape");
    return s;
}

}  // namespace

void SkinnedMeshRenderer::SetPartShapes(std::vector<PartShape> shapes) {
    // Built apart from the members: if a shape throws, the old shapes, meshes and parts stay as
    // they were.
    std::vector<std::shared_ptr<const Mesh>> meshes;
    meshes.reserve(shapes.size());
    for (const PartShape& s : shapes) {
        if (s.shape.shape.empty())
            throw std::invalid_argument("SkinnedMeshRenderer part on bone \"" + s.bone + "\" has no shape");
        meshes.push_back(MeshFilter::MakeMesh(s.shape));
    }
    shapes_ = std::move(shapes);
    meshes_ = std::move(meshes);
    // The old parts no longer match the shapes. If ResolveBones then throws, the new shapes stay
    // and parts_ is left empty.
    parts_.clear();
    if (awake_) ResolveBones();
}

void SkinnedMeshRenderer::ResolveBones() {
    std::vector<Part> parts;
    parts.reserve(shapes_.size());
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        const PartShape& s = shapes_[i];
        Node* bone = nullptr;
        if (s.bone.empty()) {
            bone = node();
        } else {
            // The search starts at the parent, not at the renderer's own node, and stops at the
            // first ancestor whose Find succeeds.
            for (Node* up = node() ? node()->parent() : nullptr; up && !bone; up = up->parent()) bone = up->Find(s.bone);
        }
        if (!bone)
            throw AssetError("SkinnedMeshRenderer on \"" + (node() ? node()->name() : std::string("(no node)")) +
                             "\": no ancestor holds the bone \"" + s.bone + "\"");
        parts.push_back({bone, meshes_[i], OffsetOf(s)});
    }
    // Reached only when every bone was found; a missing one throws above and leaves the previous
    // parts in place.
    parts_ = std::move(parts);
}

bool SkinnedMeshRenderer::WorldBounds(glm::vec3& min, glm::vec3& max) const {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Inverted infinities let the first vertex set both corners. Without a vertex, `min` and `max`
    // are not written.
    glm::vec3 lo(kInf), hi(-kInf);
    bool any = false;
    for (const Part& p : parts_) {
        if (!p.bone || !p.mesh) continue;
        const glm::mat4 m = p.bone->localToWorldMatrix() * p.offset;
        for (const glm::vec3& v : p.mesh->vertices) {
            const glm::vec3 w(m * glm::vec4(v, 1.0f));
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
            any = true;
        }
    }
    if (any) {
        min = lo;
        max = hi;
    }
    return any;
}

void SkinnedMeshRenderer::Awake() {
    // Set before resolving, so that after a missing bone throws, a later SetPartShapes still looks
    // for bones at once.
    awake_ = true;
    ResolveBones();
}

void SkinnedMeshRenderer::Fields(FieldVisitor& v) {
    json m = MaterialToField(material_);
    v.Field("material", m);
    material_ = MaterialFromField(m, "SkinnedMeshRenderer field \"material\"");

    json list = json::array();
    for (const PartShape& s : shapes_) list.push_back(PartToJson(s));
    v.Field("parts", list);
    if (!list.is_array()) throw std::invalid_argument("SkinnedMeshRenderer field \"parts\" must be an array");
    std::vector<PartShape> shapes;
    shapes.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) shapes.push_back(PartFromJson(list[i], i));
    // Shapes that come back equal keep their meshes and resolved bones, so visiting the fields
    // without changing them rebuilds neither.
    if (shapes != shapes_) SetPartShapes(std::move(shapes));
}

}  // namespace engine
