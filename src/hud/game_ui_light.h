#pragma once

#include <glm/glm.hpp>

#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"

namespace lumo {

// The overlay of reflective stretches: its material's "_Color" pulses between a faint and a
// strong alpha, 0.2 s each way, for as long as the object lives.
//
// Field "Color": the material's "_Color" as the scene gives it (its alpha is replaced by the pulse).
class GameUILight final : public engine::Component {
public:
    LUMO_COMPONENT(GameUILight)

    static constexpr float kLowAlpha = 15.0f / 255.0f;
    static constexpr float kHighAlpha = 220.0f / 255.0f;
    static constexpr float kHalfPulse = 0.2f;

    void Fields(engine::FieldVisitor& v) override { v.Field("Color", _color); }
    void Awake() override;
    void OnDestroy() override;

    const engine::Material& material() const { return _material; }

private:
    glm::vec4 _color{1.0f};
    engine::Material _material{"light"};
    engine::tween::Sequence _pulse;
};

}  // namespace lumo
