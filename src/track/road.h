#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/event_listener.h"
#include "framework/core/expand_behaviour.h"

namespace lumo {

class RoadCtr;

// One piece of road surface bent along a road curve. On special stretches it cycles through its
// materials every 0.2 s of fixed-step time; material 0 is the plain surface and is left out of
// the cycle. A piece made while the run goes follows a lead piece's cycle (the road's pieces all
// cycle as one), so that it never shows a material out of step with the pieces beside it.
class Road final : public framework::ExpandBehaviour, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(Road)

    static constexpr float kStepTime = 0.2f;

    engine::Weak<lumo::RoadCtr> RoadCtr;  // set for the pieces of the road curve only
    std::vector<engine::Material> RoadMaterials;  // template; entry 0 is the plain surface
    engine::Weak<engine::MeshRenderer> meshRenderer;
    int matNum = 0;
    bool isChnaging = false;

    // n = 0: stop cycling and show the plain surface; any other n below the number of materials
    // starts the cycle; anything else is ignored.
    void ChangeRoadMaterial(int n);
    // From now on shows what `lead` shows, at once and at every change, instead of cycling on
    // its own; null goes back to its own cycle. The lead must be a piece with the same materials.
    void Follow(Road* lead);
    Road* lead() const { return _lead.get(); }

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void Fields(engine::FieldVisitor& v) override;
    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

private:
    static constexpr std::array<framework::EventID, 1> kEvents = {framework::EventID::ChangeRoadMaterial};
    void ScheduleStep();
    void Step();
    void ShowMaterial();

    std::unique_ptr<framework::EventListener> listener;
    Handle _step;  // the pending step of its own cycle
    engine::Weak<Road> _lead;
};

}  // namespace lumo
