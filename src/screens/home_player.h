#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"

namespace lumo {

// The runner on the home stage: the model of a role, made under this node, dressed in one of the
// role's skins.
//
// Field "modelFabArr": the names of the role models' templates (the "PlayerModel" templates the
// role manager loaded at start-up), indexed by role number.
class HomePlayer final : public engine::Component {
public:
    LUMO_COMPONENT(HomePlayer)

    static constexpr glm::vec3 kModelPosition{1.35f, 0.0f, 0.0f};

    std::vector<std::string> modelFabArr;
    engine::Weak<engine::Node> model;
    int modelNum = -1;

    void Fields(engine::FieldVisitor& v) override;

    // Shows role `num`'s model in place of the one shown (nothing changes for the role shown). A
    // role without a model template is logged and leaves the stage as it is.
    void SetPlayerModel(int num);
    // Puts the materials of skin `skinNum` of role `roleNum` (the design tables' skin row: Body,
    // Hair, Head) on the model's "group2/body", "group2/hair" and "group2/head". An unknown role or
    // skin, or a material that was not loaded, is logged and changes nothing.
    void SetSkin(int roleNum, int skinNum);
};

}  // namespace lumo
