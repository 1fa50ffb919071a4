/*
 * Runs the glow and sideways scroll of one edge strip, either on its own or copied from a lead
 * strip. Start and end events switch the renderer on and off for both kinds. A strip without a
 * lead also starts its colour blend then and scrolls in Update, while a follower copies the lead's
 * state in LateUpdate.
 */
#include "track/road_side.h"

#include "track/piece_mesh.h"

namespace lumo {

namespace {
constexpr const char* kGlow = "_EmissionColor";
constexpr const char* kScroll = "_MainTex";
}  // namespace

engine::Material* RoadSide::material() const {
    auto* r = meshRenderer.get();
    return r ? &r->material() : nullptr;
}

bool RoadSide::blending() const {
    if (const RoadSide* lead = _lead.get()) return lead->blending();
    return colorTween.running();
}

void RoadSide::Follow(RoadSide* lead) {
    // A strip leading itself would make blending() call itself without end, so it counts as having
    // no lead.
    if (lead == this) lead = nullptr;
    _lead = lead;
    if (!lead) return;
    colorTween.Stop();
    // Awake hides the strip, and one that joins mid-stretch has missed the start event, so
    // visibility is copied here.
    SetShown(lead->shown());
    ShowLead(*lead);
}

void RoadSide::ShowLead(const RoadSide& lead) {
    uvOffsetX = lead.uvOffsetX;
    colorTween.colorNum = lead.colorNum();
    engine::Material* mine = material();
    const engine::Material* theirs = lead.material();
    if (!mine || !theirs) return;
    if (theirs->HasColor(kGlow)) mine->SetColor(kGlow, theirs->GetColor(kGlow));
    if (theirs->HasTexture(kScroll)) mine->SetTextureOffset(kScroll, theirs->GetTextureOffset(kScroll));
}

bool RoadSide::shown() const {
    auto* r = meshRenderer.get();
    return r && r->enabled();
}

void RoadSide::SetShown(bool on) {
    if (auto* r = meshRenderer.get()) r->SetEnabled(on);
}

void RoadSide::Awake() {
    UseFilterAsCurveSource(*node());
    meshRenderer = GetComponent<engine::MeshRenderer>();
    listener = std::make_unique<framework::EventListener>(this, true);
    SetShown(false);
}

void RoadSide::OnDestroy() {
    colorTween.Stop();
    if (listener) listener->Dispose();
    listener.reset();
}

void RoadSide::HandleEvent(framework::EventID eventId, const framework::EventData&) {
    if (eventId == framework::EventID::StartSence_Ref) {
        SetShown(true);
        if (!_lead) colorTween.Start(meshRenderer.get(), kGlow, colorArr, this);
    } else if (eventId == framework::EventID::EndSence_Ref) {
        SetShown(false);
        colorTween.Stop();
    }
}

void RoadSide::Update() {
    engine::Material* m = material();
    if (!m || !shown() || _lead) return;
    // The offset falls by 0.01 per update and restarts after about 100: at -1 it becomes 0, then
    // -0.01 is shown. Hidden strips keep their offset.
    if (uvOffsetX <= -1.0f) uvOffsetX = 0.0f;
    uvOffsetX -= 0.01f;
    m->SetTextureOffset(kScroll, {uvOffsetX, 0.0f});
}

void RoadSide::LateUpdate() {
    // After every update of the frame, the lead's blend included.
    if (const RoadSide* lead = _lead.get()) ShowLead(*lead);
}

}  // namespace lumo
