#pragma once

#include <array>
#include <string>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "engine/ui/text.h"


namespace lumo {

// A score pop-up in the 3D scene: it takes a random colour, rises 2 units, fades out and goes back
// to its pool. The runner places it above itself before calling Init.
class GameScoreText final : public engine::Component {
public:
    LUMO_COMPONENT(GameScoreText)

    static constexpr float kRise = 2.0f;
    static constexpr float kRiseTime = 0.3f;
    static constexpr float kFadeTime = 0.3f;

    std::array<glm::vec4, 6> colorArr;

    GameScoreText();

    void Awake() override;
    void OnDisable() override;
    void Init(const std::string& str);

    engine::ui::Text* label() const { return _label.get(); }

private:
    void Recycle();

    engine::Weak<engine::ui::Text> _label;
    engine::tween::Tween _rise;
    engine::tween::Tween _fade;
};

}  // namespace lumo
