/*
 * Shows one material of a configurable list on the child quad that Awake looks up.
 */
#include "track/game_percent.h"

#include <stdexcept>
#include <string>

namespace lumo {

// The list is written out, offered to the visitor and read back, so whatever the visitor leaves in
// the field becomes the new list.
void GamePercent::Fields(engine::FieldVisitor& v) {
    nlohmann::json list = engine::MaterialListToField(PercentMatList);
    v.Field("PercentMatList", list);
    PercentMatList = engine::MaterialListFromField(list, "GamePercent field \"PercentMatList\"");
}

void GamePercent::Awake() {
    if (engine::Node* quad = node()->Find("QuadLogo")) meshRenderer = quad->GetComponent<engine::MeshRenderer>();
}

// Both checks throw before the renderer is touched, so a failed call keeps the old material.
void GamePercent::SetPercentNum(int k) {
    if (k < 0 || k >= static_cast<int>(PercentMatList.size()))
        throw std::out_of_range("progress marker: there is no material number " + std::to_string(k) + " of " +
                                std::to_string(PercentMatList.size()));
    auto* r = meshRenderer.get();
    if (!r) throw std::runtime_error("progress marker '" + name() + "' needs a MeshRenderer on \"QuadLogo\"");
    r->SetMaterial(PercentMatList[static_cast<std::size_t>(k)]);
}

}  // namespace lumo
