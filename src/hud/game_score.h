#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace lumo {

// A plain score label: Init puts the text on the Text of its node.
class GameScore final : public engine::Component {
public:
    LUMO_COMPONENT(GameScore)
    void Init(const std::string& str);
};

}  // namespace lumo
