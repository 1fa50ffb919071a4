#pragma once

#include <string>

#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine {

// Draws its node's mesh with a material of its own: each copy of a template gets its own
// material, so recolouring one object never touches another. Disabling the component hides it.
class MeshRenderer final : public Component {
public:
    LUMO_COMPONENT(MeshRenderer)

    Material& material() { return material_; }
    const Material& material() const { return material_; }

    // "materialName", "color" ("_Color"), "mainTexture" and "mainTextureOffset" ("_MainTex").
    void Fields(FieldVisitor& v) override;

private:
    Material material_;
};

}  // namespace engine
