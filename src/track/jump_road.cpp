#include "track/jump_road.h"

#include "engine/scene/engine.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"

namespace lumo {

void JumpRoad::Fields(engine::FieldVisitor& v) {
    v.Field("NarrowFab", NarrowFab);
    v.Field("WideFab", WideFab);
}

void JumpRoad::Init() { Init(JumpRampLayout::Draw()); }

void JumpRoad::Init(const JumpRampLayout& layout) {
    for (auto& m : modelList)
        if (engine::Node* n = m.get()) engine::Destroy(n);
    modelList.clear();
    layout_ = layout;
    Type = layout.Type;
    TempoX = layout.TempoX;
    rangeList = layout.rangeList;
    const std::string& fabName = Type == JumpRoadType::Wide ? WideFab : NarrowFab;
    const engine::Node* fab = FabManager::Instance().GetFabByName(FolderLabel::GameFab, fabName);
    for (float x : layout.modelX) {
        engine::Node* model = fab->Instantiate(node());
        model->SetActive(true);
        model->SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
        model->SetLocalPosition({x, 0.0f, 0.0f});
        modelList.push_back(model);
    }
}

}  // namespace lumo
