#pragma once

#include <glm/glm.hpp>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "tiles/tempo_base.h"

namespace engine {
class Material;
class MeshRenderer;
class Node;
}  // namespace engine

namespace lumo {

// The "Tempo_fff" tile: a single tile with a scrolling texture, judged only once the runner has
// reached it. It keeps its own colours, so it never listens to the colour cycle.
class Tempo_fff final : public TempoBase {
public:
    LUMO_COMPONENT(Tempo_fff)

    static constexpr float ScrollStep = 0.06666667f;  // one fifteenth of the texture per scroll
    static constexpr float ScrollPeriod = 0.1f;

    engine::Material* material = nullptr;
    engine::Weak<engine::Node> model;
    glm::vec3 localPos{0.0f};
    float uvOffsetY = 0.0f;

    void Awake() override;
    void FixedUpdate() override;
    void Initialization() override;
    void CheckPos() override;

private:
    void ScrollTexture();
    engine::Weak<engine::MeshRenderer> _renderer;
};

}  // namespace lumo
