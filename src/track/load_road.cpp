/*
 * Scrolls the main texture of a road surface by a fixed step per update, if a renderer exists.
 */
#include "track/load_road.h"

#include "track/piece_mesh.h"

namespace lumo {

engine::Material* LoadRoad::material() const {
    auto* r = meshRenderer.get();
    return r ? &r->material() : nullptr;
}

void LoadRoad::Awake() {
    UseFilterAsCurveSource(*node());
    meshRenderer = GetComponent<engine::MeshRenderer>();
}

void LoadRoad::Update() {
    engine::Material* m = material();
    if (!m) return;
    // Wrapping keeps the offset between about -1.003 and 0.
    if (uvOffsetY <= -1.0f) uvOffsetY = 0.0f;
    uvOffsetY -= 0.003f;
    m->SetTextureOffset("_MainTex", {0.0f, uvOffsetY});
}

}  // namespace lumo
