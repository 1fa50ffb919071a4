/*
 * Runs an endless two-step alpha pulse on the material's colour, started in Awake and killed in
 * OnDestroy. Both steps write through one setter, and the second ends at the alpha where the first
 * begins, so the loop repeats without a jump.
 */
#include "hud/game_ui_light.h"

#include "engine/tween/tweens.h"

namespace lumo {

namespace {
constexpr const char* kColor = "_Color";
}

void GameUILight::Awake() {
    using namespace engine::tween;
    _material.SetColor(kColor, _color);
    const glm::vec3 rgb(_material.GetColor(kColor));
    auto set = [this](glm::vec4 c) { _material.SetColor(kColor, c); };
    _pulse = Sequence::Create()
                 .Append(FromTo<glm::vec4>(glm::vec4(rgb, kLowAlpha), glm::vec4(rgb, kHighAlpha), kHalfPulse, set))
                 .Append(FromTo<glm::vec4>(glm::vec4(rgb, kHighAlpha), glm::vec4(rgb, kLowAlpha), kHalfPulse, set))
                 .SetLoops(-1)
                 .SetLink(this);
}

void GameUILight::OnDestroy() { _pulse.Kill(); }

}  // namespace lumo
