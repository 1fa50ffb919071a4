#pragma once

#include <glm/glm.hpp>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "tiles/tempo_base.h"

namespace engine {
class BoxCollider;
class Material;
class MeshRenderer;
class Node;
class ParticleEmitter;
}  // namespace engine

namespace lumo {

// A single tile ("Tempo_n", "Tempo_p", "Tempo_f", "Tempo_sf"): met or missed the moment the
// runner enters its volume.
class TempoCommon final : public TempoBase {
public:
    LUMO_COMPONENT(TempoCommon)

    engine::Material* material = nullptr;
    engine::Weak<engine::Node> model;
    engine::Weak<engine::ParticleEmitter> particleSystem;
    glm::vec3 localPos{0.0f};
    engine::Weak<engine::BoxCollider> boxCollider;

    void Awake() override;
    void FixedUpdate() override;
    void Initialization() override;
    void CheckPos() override;
    void ChangeColor(int data) override;

private:
    void GetTempo();
    void MissTempo();
    engine::MeshRenderer* BodyRenderer() const;
    engine::Weak<engine::MeshRenderer> _renderer;  // the one whose material is `material`
};

}  // namespace lumo
