#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/spline/mesh.h"

namespace engine {

// Draws a mesh with a material. The renderer keeps its own copy of the material, so changing one
// piece's colour never changes another's. The mesh comes from a source component: a SplineMesh
// (its bent result) or a MeshFilter; by default the SplineMesh, else the MeshFilter, of this node.
//
// Field "material": the material as in a material file, with an optional "name" beside the four
// maps.
class MeshRenderer final : public Component {
public:
    LUMO_COMPONENT(MeshRenderer)

    Material& material() { return material_; }
    const Material& material() const { return material_; }
    // Copies `material` in.
    void SetMaterial(const Material& material) { material_ = material; }

    // A SplineMesh or MeshFilter; null goes back to this node's own. Anything else throws
    // std::invalid_argument.
    void SetMeshSource(Component* source);
    Component* meshSource() const;
    // The mesh drawn; null without a source (or a source without a mesh).
    const Mesh* mesh() const;

    void Fields(FieldVisitor& v) override;

private:
    Material material_;
    Weak<Component> source_;
    bool sourceSet_ = false;
};

// Materials inside component fields: {"name": "...", "floats": {...}, "colors": {...}, ...}.
// `what` names the field in errors.
Material MaterialFromField(const nlohmann::json& json, std::string_view what);
nlohmann::json MaterialToField(const Material& material);
// A list of such materials; anything but an array of objects throws AssetError naming `what`.
std::vector<Material> MaterialListFromField(const nlohmann::json& json, std::string_view what);
nlohmann::json MaterialListToField(const std::vector<Material>& materials);

}  // namespace engine
