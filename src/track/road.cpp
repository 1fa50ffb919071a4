/*
 * Shows one of a piece's materials and steps through them, on its own timer or after a lead piece.
 * ChangeRoadMaterial sets isChnaging, the timer calls Step, and ShowMaterial puts the material
 * numbered matNum on the renderer. With a lead the timer is dropped, and LateUpdate copies matNum
 * and isChnaging instead.
 */
#include "track/road.h"

#include <spdlog/spdlog.h>

#include "track/piece_mesh.h"

namespace lumo {

void Road::Fields(engine::FieldVisitor& v) {
    nlohmann::json list = engine::MaterialListToField(RoadMaterials);
    v.Field("RoadMaterials", list);
    RoadMaterials = engine::MaterialListFromField(list, "Road field \"RoadMaterials\"");
}

void Road::Awake() {
    UseFilterAsCurveSource(*node());
    meshRenderer = GetComponent<engine::MeshRenderer>();
    ShowMaterial();
    listener = std::make_unique<framework::EventListener>(this, true);
    ScheduleStep();
}

void Road::OnDestroy() {
    if (listener) listener->Dispose();
    listener.reset();
}

void Road::HandleEvent(framework::EventID eventId, const framework::EventData& data) {
    if (eventId != framework::EventID::ChangeRoadMaterial) return;
    if (auto n = data.AsInt()) ChangeRoadMaterial(*n);
    else spdlog::warn("road piece '{}': ChangeRoadMaterial without a number", name());
}

void Road::ChangeRoadMaterial(int n) {
    if (n < 0 || n >= static_cast<int>(RoadMaterials.size())) return;
    if (n == 0) {
        isChnaging = false;
        matNum = 0;
        ShowMaterial();
    } else {
        isChnaging = true;
    }
}

// Each step books the next one, so the timer runs on while the cycle is off, and a started cycle
// shows its first change at the next tick.
void Road::ScheduleStep() {
    _step = WaitFixedUpdateTimeToDo(kStepTime, [this] {
        Step();
        ScheduleStep();
    });
}

void Road::Follow(Road* lead) {
    if (lead == this) lead = nullptr;
    _lead = lead;
    if (lead) {
        if (_step) _step->ClearAction();
        _step.reset();
        LateUpdate();
    } else if (!_step || _step->IsComplete || _step->IsClear) {
        ScheduleStep();
    }
}

void Road::LateUpdate() {
    const Road* lead = _lead.get();
    if (!lead || (lead->matNum == matNum && lead->isChnaging == isChnaging)) return;
    matNum = lead->matNum;
    isChnaging = lead->isChnaging;
    ShowMaterial();
}

void Road::Step() {
    if (!isChnaging || _lead) return;
    ++matNum;
    // Wraps to 1 because 0 is the plain surface: with four materials the cycle runs 1, 2, 3, 1.
    if (matNum >= static_cast<int>(RoadMaterials.size())) matNum = 1;
    ShowMaterial();
}

void Road::ShowMaterial() {
    auto* r = meshRenderer.get();
    if (!r || matNum < 0 || matNum >= static_cast<int>(RoadMaterials.size())) return;
    r->SetMaterial(RoadMaterials[static_cast<std::size_t>(matNum)]);
}

}  // namespace lumo
