/*
 * Runs a single tile from creation through placement to its one judgement. Awake finds the parts
 * once per object, and Initialization places them again on every reuse from the pool. Contact
 * reaches CheckPos, which compares the runner's sideways position with the placement stored in
 * localPos and goes on to GetTempo or MissTempo. Both report to the tile controller and the run,
 * and the flags they set keep the tile from being judged twice.
 */
#include "tiles/tempo_common.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "framework/core/vibration_util.h"
#include "shared/name_tables.h"
#include "tiles/tempo_ctr.h"
#include "shared/tile_rider.h"

namespace lumo {

namespace {
// Fails at creation with the tile and path named, so later code can rely on the child having been
// found.
engine::Node* RequiredChild(engine::Node* root, std::string_view path) {
    engine::Node* n = root->Find(path);
    if (!n) throw std::runtime_error("tile \"" + root->name() + "\": child \"" + std::string(path) + "\" is missing");
    return n;
}
}  // namespace

void TempoCommon::Awake() {
    TempoBase::Awake();
    engine::Node* self = node();
    if (auto* renderer = self->GetComponentInChildren<engine::MeshRenderer>(true)) {
        _renderer = renderer;
        material = &renderer->material();
    }
    boxCollider = self->GetComponent<engine::BoxCollider>();
    model = RequiredChild(self, "model");
    // Shifted here because Awake runs once per object; in Initialization the offset of 20 would
    // add up with every reuse.
    engine::Node* effect = RequiredChild(self, "model/particle");
    particleSystem = effect->GetComponent<engine::ParticleEmitter>();
    // The burst plays ahead of the tile, where the runner is a moment after the hit.
    effect->SetLocalPosition(effect->localPosition() + self->forward() * 20.0f);
}

engine::MeshRenderer* TempoCommon::BodyRenderer() const {
    engine::Node* body = model.get();
    return body ? body->GetComponent<engine::MeshRenderer>() : nullptr;
}

void TempoCommon::Initialization() {
    TempoBase::Initialization();
    node()->SetName(MusicPoint.tag + std::to_string(Number));
    localPos = PlaceBody(model.get());
    // The box follows the body's height only, 0.8 above it; x stays 0, as the lane is judged in
    // CheckPos.
    if (auto* box = boxCollider.get()) box->SetCenter({0.0f, localPos.y + 0.8f, 0.0f});
    OfferBarrier(localPos);
}

void TempoCommon::CheckPos() {
    if (!RunGoing() || HasGet || IsMiss) return;
    TileRider* rider = Rider();
    // Leaves the tile unjudged, so a later contact can still decide it.
    if (!rider) return;
    const float px = rider->LocalPosX();
    // Strictly less: a distance equal to the limit is a miss.
    if (std::fabs(px - localPos.x) < TempoCtr::TempoGetOffsetX)
        GetTempo();
    else
        MissTempo();
}

// Uses the run without a null test, relying on CheckPos having just passed RunGoing.
void TempoCommon::GetTempo() {
    auto* gc = Game();
    gc->ShowScore(MusicPoint.score);
    // A Tempo_sf tile scores 100 and vibrates; a Tempo_p tile scores 50 and does not.
    if (MusicPoint.score >= 100) framework::VibrationUtil::Vibration();
    RaisePlayTempoAim();
    // Only the body is hidden; the node stays until the controller's delayed recycling, so the
    // burst can still be seen.
    if (auto* renderer = BodyRenderer()) renderer->SetEnabled(false);
    HasGet = true;
    if (auto* tiles = Tiles()) tiles->GetTempo(Number);
    // A plain Tempo_n tile plays no burst, but one cut from a held tile does.
    if (MusicPoint.tag != TempoTag::Tempo_n || MusicPoint.longTempo_n)
        if (auto* effect = particleSystem.get()) effect->Play();
    gc->SetCombo(1);
}

void TempoCommon::MissTempo() {
    IsMiss = true;
    if (auto* tiles = Tiles()) tiles->MissTempo();
    if (auto* gc = Game()) gc->SetCombo(-1);
}

void TempoCommon::FixedUpdate() {
    TempoBase::FixedUpdate();
    if (!IsMiss) return;
    auto* gc = Game();
    if (gc && gc->songTime() < MusicPoint.startTime + 1.0f)
        if (auto* tiles = Tiles()) tiles->RecycleTempo(Number);
}

void TempoCommon::ChangeColor(int data) {
    // The material pointer is only used while the weak reference shows its renderer still exists;
    // an index outside 0 to 2 makes at() throw.
    if (material && _renderer) material->SetColor("_Color", colors().at(static_cast<std::size_t>(data)));
}

}  // namespace lumo
