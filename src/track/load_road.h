#pragma once

#include "engine/render/mesh_renderer.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"

namespace lumo {

// A road surface whose texture runs towards the viewer, for screens that show a road without a
// run (it knows nothing of the road controller).
class LoadRoad final : public engine::Component {
public:
    LUMO_COMPONENT(LoadRoad)

    float uvOffsetY = 0.0f;
    engine::Weak<engine::MeshRenderer> meshRenderer;

    engine::Material* material() const;

    void Awake() override;
    void Update() override;
};

}  // namespace lumo
