#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lumo {

// Where the landing models of one jump ramp stand and which lateral spans they accept. Drawn at
// random when the ramps are made; the ramp pieces place their models from it and the road's jump
// queries read it.
struct JumpRampLayout {
    std::string Type = "Narrow";
    float TempoX = 0.0f;  // lateral position of one landing model, for the tiles
    std::vector<float> modelX;
    std::vector<std::pair<float, float>> rangeList;

    static constexpr float narrowPosXArr[4] = {-6.0f, -2.0f, 2.0f, 6.0f};
    static constexpr float widePosXArr[3] = {-4.0f, 0.0f, 4.0f};

    // Draws from engine::Random: the type, the models, then which model the tiles follow.
    static JumpRampLayout Draw();
    bool CheckJumpRoadPos(float localPosX) const;
};

}  // namespace lumo
