#pragma once

#include <array>
#include <memory>
#include <span>

#include <glm/glm.hpp>

#include "engine/math/math.h"
#include "engine/scene/object.h"
#include "framework/core/event_listener.h"
#include "framework/core/expand_behaviour.h"
#include "shared/music_json.h"
#include "shared/run_state.h"

namespace lumo {

class TempoCtr;
class TileRider;

// A beat tile: a pooled object the tile controller places on the road. The runner's collider
// reports contact (CheckPos / CheckExitPos) and the tile judges it against the runner's sideways
// offset. Every kind recolours itself on the tile colour cycle unless it opts out.
class TempoBase : public framework::ExpandBehaviour, public framework::IHandleEvent {
public:
    RunHandle GameController;  // the run the tile belongs to
    engine::Weak<lumo::TempoCtr> TempoCtr;
    lumo::MusicPoint MusicPoint;
    int Number = 0;
    float LocalPosX = 0.0f;
    std::unique_ptr<framework::EventListener> Listener;
    bool HasGet = false;
    bool IsMiss = false;

    // The three tile colours of the colour cycle, cyan, yellow and magenta.
    static const std::array<engine::math::Color, 3>& colors();
    // Sideways offsets of lanes 0 to 3.
    static constexpr std::array<float, 4> offsetxArr{-6.0f, -2.0f, 2.0f, 6.0f};
    // The lane offset of a lane number; lanes outside 0 to 3 throw std::out_of_range.
    static float LaneOffset(int lane);

    // Creation: registers the tile for the colour cycle.
    void Awake() override;
    void OnDestroy() override;

    virtual void Initialization();
    virtual void CheckPos() {}
    virtual void CheckExitPos() {}
    virtual void ChangeColor(int /*data*/) {}

    std::span<const framework::EventID> EventList() const override;
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

protected:
    // The run is going: there is a run and its runner is running.
    bool RunGoing() const;
    // The runner, when the run controller has one that rides tiles.
    TileRider* Rider() const;
    RunState* Game() const;
    lumo::TempoCtr* Tiles() const;
    // A missed tile goes back to its pool once the run clock is a second past its start.
    void RecycleWhenMissedLongAgo();
    // Raises PlayTempoAim with this tile's tag.
    void RaisePlayTempoAim() const;
    // Lays a single tile's body in its lane, or in the air over a jump, and shows it; returns the
    // body's placement and sets LocalPosX.
    glm::vec3 PlaceBody(engine::Node* body);
    // A tile on the road surface (placement height 0) that is not held asks the barrier controller
    // for a barrier.
    void OfferBarrier(const glm::vec3& placement);
};

}  // namespace lumo
