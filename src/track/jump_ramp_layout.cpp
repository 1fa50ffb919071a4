/*
 * Draws a random ramp layout and answers whether a lateral position falls on one of its landing
 * models.
 */
#include "track/jump_ramp_layout.h"

#include "engine/random/random.h"
#include "shared/name_tables.h"

namespace lumo {

JumpRampLayout JumpRampLayout::Draw() {
    JumpRampLayout layout;
    if (engine::Random::Value() > 0.6f) layout.Type = std::string(JumpRoadType::Wide);
    if (layout.Type == JumpRoadType::Narrow) {
        if (engine::Random::Value() > 0.5f) {
            // Index a is 0 or 1, so the pair is -6 with 2 or -2 with 6, always 8 apart.
            const int a = engine::Random::Range(0, 2);
            layout.modelX = {narrowPosXArr[a], narrowPosXArr[a + 2]};
        } else {
            layout.modelX = {narrowPosXArr[engine::Random::Range(0, 4)]};
        }
        // Each narrow model accepts 2 to either side: x = -6 gives -8 to -4.
        for (float x : layout.modelX) layout.rangeList.emplace_back(x - 2.0f, x + 2.0f);
    } else {
        const float x = widePosXArr[engine::Random::Range(0, 3)];
        layout.modelX = {x};
        layout.rangeList.emplace_back(x - 4.0f, x + 4.0f);
    }
    layout.TempoX = layout.modelX[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(layout.modelX.size())))];
    return layout;
}

// Both ends count as inside, so a wide model at 4 accepts exactly 0 and 8.
bool JumpRampLayout::CheckJumpRoadPos(float localPosX) const {
    for (const auto& [low, high] : rangeList)
        if (low <= localPosX && localPosX <= high) return true;
    return false;
}

}  // namespace lumo
