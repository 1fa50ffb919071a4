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

void Road::ScheduleStep() {
    WaitFixedUpdateTimeToDo(kStepTime, [this] {
        Step();
        ScheduleStep();
    });
}

void Road::Step() {
    if (!isChnaging) return;
    ++matNum;
    if (matNum >= static_cast<int>(RoadMaterials.size())) matNum = 1;
    ShowMaterial();
}

void Road::ShowMaterial() {
    auto* r = meshRenderer.get();
    if (!r || RoadMaterials.empty()) return;
    r->SetMaterial(RoadMaterials[static_cast<std::size_t>(matNum)]);
}

}  // namespace lumo
