#pragma once

#include <array>
#include <memory>
#include <span>

#include <glm/glm.hpp>

#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/event_listener.h"

namespace lumo {

// The line across the road where a gap begins, with the burst the runner sets off passing it.
// Takes the colour the tiles announce.
class BreakLine final : public engine::Component, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(BreakLine)

    // "01ffff", "feff00", "ff01fe".
    static const std::array<glm::vec4, 3> colors;

    engine::Weak<engine::MeshRenderer> model;          // child "model"
    engine::Weak<engine::ParticleEmitter> particle;  // child "particle"

    engine::Material* material() const;
    // Colour `n` of `colors` on the line; other numbers are ignored with a warning.
    void ChangeColor(int n);
    void PlayParticle();

    void Awake() override;
    void OnDestroy() override;
    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

private:
    static constexpr std::array<framework::EventID, 1> kEvents = {framework::EventID::ChangeColor};
    std::unique_ptr<framework::EventListener> listener;
};

}  // namespace lumo
