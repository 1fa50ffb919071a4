/*
 * Scrolls a tile's texture on a repeating fixed-step wait and judges the tile once, when the
 * runner has drawn level with it. Set-up keeps the place returned by PlaceBody in localPos, and
 * CheckPos measures the runner's sideways distance from that. HasGet or IsMiss, once set, makes
 * later checks return at once.
 */
#include "tiles/tempo_fff.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/render/mesh_renderer.h"
#include "tiles/tempo_ctr.h"
#include "shared/tile_rider.h"

namespace lumo {

void Tempo_fff::Awake() {
    // No base creation step: this tile keeps its own colours.
    engine::Node* body = node()->Find("model");
    if (!body) throw std::runtime_error("tile \"" + node()->name() + "\": child \"model\" is missing");
    model = body;
    if (auto* renderer = body->GetComponent<engine::MeshRenderer>()) {
        _renderer = renderer;
        material = &renderer->material();
    }
    uvOffsetY = 0.0f;
    WaitFixedUpdateTimeToDo(ScrollPeriod, [this] { ScrollTexture(); });
}

// Each call books the next one before it moves the texture. The offset sinks from 0 towards -1 and
// then returns to 0; on a repeating texture both look the same, so the jump is not seen.
void Tempo_fff::ScrollTexture() {
    WaitFixedUpdateTimeToDo(ScrollPeriod, [this] { ScrollTexture(); });
    uvOffsetY -= ScrollStep;
    if (uvOffsetY <= -1.0f) uvOffsetY = 0.0f;
    if (material && _renderer) material->SetTextureOffset("_MainTex", {0.0f, uvOffsetY});
}

void Tempo_fff::Initialization() {
    TempoBase::Initialization();
    localPos = PlaceBody(model.get());
    OfferBarrier(localPos);
}

void Tempo_fff::CheckPos() {
    if (!RunGoing() || HasGet || IsMiss) return;
    TileRider* rider = Rider();
    engine::Node* runner = Game()->runner();
    if (!rider || !runner) return;
    // Still ahead of the runner: judged later.
    if (glm::dot(node()->forward(), node()->position() - runner->position()) > 0.0f) return;
    // The edge itself is a miss: 1.4 to the side meets the tile, exactly 1.5 does not.
    if (std::fabs(rider->LocalPosX() - localPos.x) < TempoCtr::TempoGetOffsetX) {
        Game()->ShowScore(MusicPoint.score);
        RaisePlayTempoAim();
        if (auto* renderer = model ? model->GetComponent<engine::MeshRenderer>() : nullptr) renderer->SetEnabled(false);
        HasGet = true;
        if (auto* tiles = Tiles()) tiles->GetTempo(Number);
    } else {
        IsMiss = true;
        if (auto* tiles = Tiles()) tiles->MissTempo();
    }
}

void Tempo_fff::FixedUpdate() {
    TempoBase::FixedUpdate();
    RecycleWhenMissedLongAgo();
}

}  // namespace lumo
