#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"

namespace lumo {

// The home scene's entry: once start-up has run (the diamond counter exists), sets the home
// screen manager up with the 3D stage and shows the home background and the tab bar.
//
// Field "_3D": the path of the 3D stage from the scene root.
class HomeLaunch final : public engine::Component {
public:
    LUMO_COMPONENT(HomeLaunch)

    std::string stagePath = "Home_3D";
    engine::Weak<engine::Node> _3D;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
};

}  // namespace lumo
