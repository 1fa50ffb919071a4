/*
 * Holds what the kinds of beat tile share: listening for the colour cycle, access to the run and
 * the tile controller, and placement on the road. The controller fills in the run, the music point
 * and the number, then calls Initialization, which derived tiles extend with PlaceBody and
 * OfferBarrier. A colour event arrives at HandleEvent and is passed to the virtual ChangeColor.
 * The run and the controller are looked up at each use, and the helpers do nothing or fall back
 * when one is absent.
 */
#include "tiles/tempo_base.h"

#include <stdexcept>
#include <string>

#include "framework/core/color_util.h"
#include "framework/core/event_center.h"
#include "engine/render/mesh_renderer.h"
#include "tiles/tempo_ctr.h"
#include "shared/tile_rider.h"
#include "track/road_ctr.h"

namespace lumo {

namespace {
// Needs static storage, because EventList returns a span over it.
constexpr std::array<framework::EventID, 1> kEvents{framework::EventID::ChangeColor};
}

const std::array<engine::math::Color, 3>& TempoBase::colors() {
    static const std::array<engine::math::Color, 3> table{framework::ColorUtil::HexToColor("01ffff"),
                                                          framework::ColorUtil::HexToColor("feff00"),
                                                          framework::ColorUtil::HexToColor("ff01fe")};
    return table;
}

float TempoBase::LaneOffset(int lane) {
    // Tested as a signed number, before the cast, so that a negative lane is refused and the
    // message can show it as given.
    if (lane < 0 || lane >= static_cast<int>(offsetxArr.size()))
        throw std::out_of_range("tiles: lane " + std::to_string(lane) + " is not one of 0 to 3");
    return offsetxArr[static_cast<std::size_t>(lane)];
}

void TempoBase::Awake() {
    Listener = std::make_unique<framework::EventListener>(this, true);
}

void TempoBase::OnDestroy() {
    if (Listener) {
        Listener->Dispose();
        Listener.reset();
    }
}

// Runs each time a pooled tile is laid; without the reset, a reused tile would still count as met
// or missed.
void TempoBase::Initialization() {
    HasGet = false;
    IsMiss = false;
}

std::span<const framework::EventID> TempoBase::EventList() const { return kEvents; }

void TempoBase::HandleEvent(framework::EventID eventId, const framework::EventData& data) {
    if (eventId != framework::EventID::ChangeColor) return;
    // An event that carries no integer is ignored.
    if (auto index = data.AsInt()) ChangeColor(*index);
}

RunState* TempoBase::Game() const { return GameController.get(); }
lumo::TempoCtr* TempoBase::Tiles() const { return TempoCtr.get(); }

void TempoBase::RecycleWhenMissedLongAgo() {
    if (!IsMiss) return;
    const RunState* run = Game();
    // A missed tile that starts at 12.0 s goes back once the song time is beyond 13.0 s.
    if (run && run->songTime() > MusicPoint.startTime + 1.0f)
        if (auto* tiles = Tiles()) tiles->RecycleTempo(Number);
}

bool TempoBase::RunGoing() const {
    const RunState* run = Game();
    return run && run->running();
}

TileRider* TempoBase::Rider() const {
    const RunState* run = Game();
    engine::Node* runner = run ? run->runner() : nullptr;
    return runner ? runner->GetComponent<TileRider>() : nullptr;
}

void TempoBase::RaisePlayTempoAim() const {
    framework::EventCenter::Instance().Notice(framework::EventID::PlayTempoAim, MusicPoint.tag);
}

glm::vec3 TempoBase::PlaceBody(engine::Node* body) {
    auto* tiles = Tiles();
    lumo::RoadCtr* road = tiles ? tiles->roadCtr() : nullptr;
    // The zero vector doubles as the answer for no jump here, and a missing road gives the same.
    // The lane then decides: lane 2 puts the tile at x = 2.0, height 0.
    glm::vec3 pos = road ? road->GetTempoJumpPos(MusicPoint.startTime) : glm::vec3(0.0f);
    // Away from jumps the tile sits on the road surface in its lane.
    if (pos == glm::vec3(0.0f)) pos = glm::vec3(LaneOffset(MusicPoint.roadNum), 0.0f, 0.0f);
    LocalPosX = pos.x;
    const glm::vec3 local = body->localPosition();
    // Only x and y are replaced; the body keeps its own z. The body must not be null.
    body->SetLocalPosition({pos.x, pos.y, local.z});
    // A tile that was met earlier had its body hidden, so reuse has to show it again.
    if (auto* renderer = body->GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(true);
    return pos;
}

void TempoBase::OfferBarrier(const glm::vec3& placement) {
    // The exact comparison works because PlaceBody sets the height to literally 0 for a tile laid
    // in its lane.
    if (placement.y != 0.0f) return;  // over a jump: nothing to run into
    if (MusicPoint.longPress) return;  // a held tile carries none, whenever it comes on the road
    // The barrier controller sits on the run controller's node, beside the tile controller.
    auto* tiles = Tiles();
    if (!tiles || !Game()) return;
    if (auto* barriers = tiles->node()->GetComponent<TileBarrierMaker>())
        barriers->CreateBarrier(node(), placement.x, Number);
}

}  // namespace lumo
