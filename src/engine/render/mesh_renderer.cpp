#include "engine/render/mesh_renderer.h"

#include <stdexcept>
#include <string>

#include "engine/assets/asset_error.h"
#include "engine/render/mesh_filter.h"
#include "engine/spline/spline_mesh.h"

namespace engine {

using nlohmann::json;

void MeshRenderer::SetMeshSource(Component* source) {
    if (source && !dynamic_cast<SplineMesh*>(source) && !dynamic_cast<MeshFilter*>(source))
        throw std::invalid_argument("MeshRenderer source must be a SplineMesh or a MeshFilter");
    source_ = source;
    sourceSet_ = source != nullptr;
}

Component* MeshRenderer::meshSource() const {
    if (sourceSet_) return source_.get();
    if (!node()) return nullptr;
    if (auto* s = node()->GetComponent<SplineMesh>()) return s;
    return node()->GetComponent<MeshFilter>();
}

const Mesh* MeshRenderer::mesh() const {
    Component* source = meshSource();
    if (auto* s = dynamic_cast<SplineMesh*>(source)) return &s->mesh();
    if (auto* f = dynamic_cast<MeshFilter*>(source)) return f->sharedMesh().get();
    return nullptr;
}

void MeshRenderer::Fields(FieldVisitor& v) {
    json j = MaterialToField(material_);
    v.Field("material", j);
    material_ = MaterialFromField(j, "MeshRenderer field \"material\"");
}

Material MaterialFromField(const json& j, std::string_view what) {
    if (!j.is_object()) throw AssetError(std::string(what) + ": expected an object, got " + j.type_name());
    json maps = j;
    std::string name;
    if (auto it = maps.find("name"); it != maps.end()) {
        if (!it->is_string()) throw AssetError(std::string(what) + ": \"name\" must be a string");
        name = it->get<std::string>();
        maps.erase(it);
    }
    return Material::FromJson(maps, std::move(name), what);
}

json MaterialToField(const Material& material) {
    json j = material.ToJson();
    if (!material.name().empty()) j["name"] = material.name();
    return j;
}

std::vector<Material> MaterialListFromField(const json& j, std::string_view what) {
    if (!j.is_array()) throw AssetError(std::string(what) + ": expected an array of materials");
    std::vector<Material> out;
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i)
        out.push_back(MaterialFromField(j[i], std::string(what) + "[" + std::to_string(i) + "]"));
    return out;
}

json MaterialListToField(const std::vector<Material>& materials) {
    json a = json::array();
    for (const auto& m : materials) a.push_back(MaterialToField(m));
    return a;
}

}  // namespace engine
