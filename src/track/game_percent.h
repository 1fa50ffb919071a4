#pragma once

#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"

namespace lumo {

// A progress marker above the road at 25, 50, 75 or 100 % of the run.
class GamePercent final : public engine::Component {
public:
    LUMO_COMPONENT(GamePercent)

    std::vector<engine::Material> PercentMatList;      // template: 25 %, 50 %, 75 %, 100 %
    engine::Weak<engine::MeshRenderer> meshRenderer;  // of child "QuadLogo"

    // Shows material `k`; throws std::out_of_range for a number the list does not hold.
    void SetPercentNum(int k);

    void Awake() override;
    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace lumo
