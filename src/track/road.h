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
// the cycle.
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

    void Awake() override;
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
};

}  // namespace lumo
