/*
 * Looks up the node's Text afresh on each Init, and throws before changing anything if there is
 * none.
 */
#include "hud/game_score.h"

#include <stdexcept>

#include "engine/ui/text.h"

namespace lumo {

void GameScore::Init(const std::string& str) {
    auto* label = GetComponent<engine::ui::Text>();
    if (!label) throw std::runtime_error("GameScore on \"" + name() + "\" needs a Text on its node");
    label->text = str;
}

}  // namespace lumo
