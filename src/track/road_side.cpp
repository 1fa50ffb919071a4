#include "track/road_side.h"

#include "track/piece_mesh.h"

namespace lumo {

engine::Material* RoadSide::material() const {
    auto* r = meshRenderer.get();
    return r ? &r->material() : nullptr;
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
        colorTween.Start(meshRenderer.get(), "_EmissionColor", colorArr, this);
    } else if (eventId == framework::EventID::EndSence_Ref) {
        SetShown(false);
        colorTween.Stop();
    }
}

void RoadSide::Update() {
    engine::Material* m = material();
    if (!m || !shown()) return;
    if (uvOffsetX <= -1.0f) uvOffsetX = 0.0f;
    uvOffsetX -= 0.01f;
    m->SetTextureOffset("_MainTex", {uvOffsetX, 0.0f});
}

}  // namespace lumo
