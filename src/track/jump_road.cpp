#include "track/jump_road.h"

#include <algorithm>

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
    layout_ = layout;
    Type = layout.Type;
    TempoX = layout.TempoX;
    rangeList = layout.rangeList;
    const std::string& fabName = Type == JumpRoadType::Wide ? WideFab : NarrowFab;
    // A ramp used again puts up the models it has of the same kind, and keeps those it does not
    // need hidden for later; models of the other kind go at the end of the frame.
    for (auto& m : modelList) _spareModels.push_back(std::move(m));
    modelList.clear();
    std::erase_if(_spareModels, [](const engine::Weak<engine::Node>& m) { return !m.get(); });
    if (_modelsOf != fabName) {
        for (auto& m : _spareModels) engine::Destroy(m.get());
        _spareModels.clear();
        _modelsOf = fabName;
    }
    const engine::Node* fab = nullptr;
    for (float x : layout.modelX) {
        engine::Node* model = nullptr;
        if (!_spareModels.empty()) {
            model = _spareModels.front().get();
            _spareModels.erase(_spareModels.begin());
        } else {
            if (!fab) fab = FabManager::Instance().GetFabByName(FolderLabel::GameFab, fabName);
            model = fab->Instantiate(node());
        }
        model->SetActive(true);
        model->SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
        model->SetLocalPosition({x, 0.0f, 0.0f});
        modelList.push_back(model);
    }
    for (auto& m : _spareModels) m->SetActive(false);
}

}  // namespace lumo
