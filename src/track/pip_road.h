#pragma once

#include <array>
#include <memory>
#include <span>

#include <glm/glm.hpp>

#include "engine/render/mesh_renderer.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_mesh.h"
#include "framework/core/event_listener.h"
#include "shared/music_json.h"
#include "track/color_cycle.h"

namespace lumo {

class RoadCtr;

// The tube around the road over the first special stretch of the scenery track. Shown during
// every special stretch; cycles its colour while the road changes colour, and scrolls its texture.
class PipRoad final : public engine::Component, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(PipRoad)

    static constexpr std::array<glm::vec4, 6> colorArr = {
        glm::vec4(0, 1, 1, 1), glm::vec4(0, 1, 0, 1), glm::vec4(1, 1, 0, 1),
        glm::vec4(1, 0, 0, 1), glm::vec4(1, 0, 1, 1), glm::vec4(0, 0, 1, 1)};

    engine::Weak<lumo::RoadCtr> RoadCtr;
    lumo::MusicPoint MusicPoint;
    engine::Weak<engine::SplineComputer> roadSpline;
    engine::Weak<engine::SplineMesh> splineMesh;
    engine::Weak<engine::MeshRenderer> meshRenderer;
    float uvOffsetX = 0.0f;

    // Follows `road` from the event's start to its end, as fractions of the run length
    // `musicTime`.
    void Init(lumo::RoadCtr* roadCtr, const lumo::MusicPoint& point, engine::SplineComputer* road, float musicTime);

    bool shown() const;
    int colorNum() const { return colorTween.colorNum; }
    bool blending() const { return colorTween.running(); }
    engine::Material* material() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

private:
    static constexpr std::array<framework::EventID, 4> kEvents = {
        framework::EventID::StartChangeRoadColor, framework::EventID::EndChangeRoadColor,
        framework::EventID::StartSence_Ref, framework::EventID::EndSence_Ref};
    void SetShown(bool shown);

    std::unique_ptr<framework::EventListener> listener;
    ColorCycle colorTween;
};

}  // namespace lumo
