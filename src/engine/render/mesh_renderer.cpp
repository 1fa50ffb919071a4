/*
 * Exposes a few material properties as component fields by copying each one out, letting the
 * visitor read or replace it, and storing it back.
 */
#include "engine/render/mesh_renderer.h"

namespace engine {

void MeshRenderer::Fields(FieldVisitor& v) {
    std::string name = material_.name();
    v.Field("materialName", name);
    material_.SetName(name);

    glm::vec4 color = material_.HasColor("_Color") ? material_.GetColor("_Color") : glm::vec4(1.0f);
    v.Field("color", color);
    material_.SetColor("_Color", color);

    std::string texture = material_.HasTexture("_MainTex") ? material_.GetTexture("_MainTex") : std::string();
    glm::vec2 offset = material_.HasTexture("_MainTex") ? material_.GetTextureOffset("_MainTex") : glm::vec2(0.0f);
    v.Field("mainTexture", texture);
    v.Field("mainTextureOffset", offset);
    // A slot is written only when one exists or a texture was named, so visiting an untextured
    // material adds none.
    if (!texture.empty() || material_.HasTexture("_MainTex")) {
        material_.SetTexture("_MainTex", texture);
        material_.SetTextureOffset("_MainTex", offset);
    }
}

}  // namespace engine
