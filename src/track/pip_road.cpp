/*
 * Lays a tube along one stretch of the road curve and animates it on events. Awake finds the
 * components and starts listening, and must run before Init, which clips the spline mesh to the
 * stretch. HandleEvent then switches the renderer and the colour cycle, and Update scrolls the
 * texture only while the renderer is enabled.
 */
#include "track/pip_road.h"

#include <algorithm>
#include <stdexcept>

#include "track/piece_mesh.h"
#include "track/road_ctr.h"

namespace lumo {

engine::Material* PipRoad::material() const {
    auto* r = meshRenderer.get();
    return r ? &r->material() : nullptr;
}

bool PipRoad::shown() const {
    auto* r = meshRenderer.get();
    return r && r->enabled();
}

void PipRoad::SetShown(bool on) {
    if (auto* r = meshRenderer.get()) r->SetEnabled(on);
}

void PipRoad::Awake() {
    UseFilterAsCurveSource(*node());
    meshRenderer = GetComponent<engine::MeshRenderer>();
    splineMesh = GetComponent<engine::SplineMesh>();
    listener = std::make_unique<framework::EventListener>(this, true);
    // Hidden until a StartSence_Ref event shows it.
    SetShown(false);
}

void PipRoad::Init(lumo::RoadCtr* roadCtr, const lumo::MusicPoint& point, engine::SplineComputer* road,
                   float musicTime) {
    RoadCtr = roadCtr;
    MusicPoint = point;
    roadSpline = road;
    auto* mesh = splineMesh.get();
    if (!mesh) throw std::runtime_error("pipe piece '" + name() + "' needs a SplineMesh");
    // The negated test refuses NaN as well as zero and negative lengths, before the divisions
    // below.
    if (!(musicTime > 0.0f)) throw std::invalid_argument("pipe piece: the run length must be positive");
    // Times become fractions of the run: 30 s to 45 s of a 120 s run clips the mesh to 0.25 to
    // 0.375.
    const double from = std::clamp(static_cast<double>(point.startTime) / musicTime, 0.0, 1.0);
    // A stretch that ends before it starts gets no length rather than a backwards range.
    const double to = std::max(from, std::clamp(static_cast<double>(point.endTime) / musicTime, 0.0, 1.0));
    mesh->SetSpline(road);
    mesh->SetClipRange(from, to);
}

void PipRoad::OnDestroy() {
    colorTween.Stop();
    if (listener) listener->Dispose();
    listener.reset();
}

void PipRoad::HandleEvent(framework::EventID eventId, const framework::EventData&) {
    switch (eventId) {
        case framework::EventID::StartSence_Ref: SetShown(true); break;
        case framework::EventID::EndSence_Ref: SetShown(false); break;
        case framework::EventID::StartChangeRoadColor:
            colorTween.Start(meshRenderer.get(), "_Color", colorArr, this);
            break;
        case framework::EventID::EndChangeRoadColor: colorTween.Stop(); break;
        default: break;
    }
}

void PipRoad::Update() {
    engine::Material* m = material();
    if (!m || !shown()) return;
    // Wrapping keeps the offset from growing for as long as the tube is shown.
    if (uvOffsetX >= 1.0f) uvOffsetX = 0.0f;
    uvOffsetX += 0.01f;
    m->SetTextureOffset("_MainTex", {uvOffsetX, 0.0f});
}

}  // namespace lumo
