/*
 * Puts the chosen role's model on the home stage and dresses it in a skin. SetPlayerModel swaps
 * the model by its index in modelFabArr, and SetSkin then sets materials on the model standing
 * there, so the model has to be placed first. Failures they expect, such as a missing prefab or
 * skin, are logged and leave the stage as it was.
 */
#include "screens/home_player.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/scene/fields.h"
#include "progress/role_manager.h"
#include "tables/all_tables.h"
#include "tables/table_helper.h"

namespace lumo {

namespace {

// Searches depth first, starting with the given node itself, and returns the first match in child
// order. A null start gives null, so SetSkin with no model ends in its "group2" error.
engine::Node* FindByName(engine::Node* under, std::string_view name) {
    if (!under) return nullptr;
    if (under->name() == name) return under;
    for (std::size_t i = 0; i < under->childCount(); ++i)
        if (engine::Node* found = FindByName(under->child(i), name)) return found;
    return nullptr;
}

// A part may be drawn by either kind of renderer, so both are tried; a node with neither is left
// alone.
void SetRendererMaterial(engine::Node* node, const engine::Material& material) {
    if (auto* skinned = node->GetComponent<engine::SkinnedMeshRenderer>()) skinned->SetMaterial(material);
    if (auto* renderer = node->GetComponent<engine::MeshRenderer>()) renderer->SetMaterial(material);
}

}  // namespace

void HomePlayer::Fields(engine::FieldVisitor& v) { v.Field("modelFabArr", modelFabArr); }

void HomePlayer::SetPlayerModel(int num) {
    // Asking for the role already shown keeps its model, along with the skin it wears.
    if (num == modelNum) return;
    if (num < 0 || static_cast<std::size_t>(num) >= modelFabArr.size()) {
        spdlog::error("home stage: no model for role {} (the stage has {})", num, modelFabArr.size());
        return;
    }
    engine::Node* fab = nullptr;
    try {
        fab = RoleManager::Instance().GetPlayerByName(modelFabArr[static_cast<std::size_t>(num)]);
    } catch (const std::out_of_range& e) {
        spdlog::error("home stage: role {}: {}", num, e.what());
        return;
    }
    // The old model goes only after the new prefab has been found, so a failed lookup never
    // empties the stage. As modelNum is set last, a role that failed can be asked for again.
    if (engine::Node* old = model.get()) engine::Destroy(old);
    engine::Node* made = fab->Instantiate(node());
    made->SetLocalPosition(kModelPosition);
    model = made;
    modelNum = num;
}

void HomePlayer::SetSkin(int roleNum, int skinNum) {
    engine::Node* group = FindByName(model.get(), "group2");
    if (!group) {
        spdlog::error("home stage: the model of role {} has no \"group2\"", modelNum);
        return;
    }
    try {
        const auto tables = TableHelper::AllTables();
        const TableRole& role = tables->FindTableRoleById(roleNum);
        const auto skins = role.Skins.__Element();
        // A role with three skins accepts 0 to 2, and an empty entry counts as missing. Throwing
        // sends these cases to the same log line as a failed table or material lookup.
        if (skinNum < 0 || static_cast<std::size_t>(skinNum) >= skins.size() || !skins[static_cast<std::size_t>(skinNum)])
            throw std::out_of_range("role " + std::to_string(roleNum) + " has no skin " + std::to_string(skinNum));
        const TableSkin& skin = *skins[static_cast<std::size_t>(skinNum)];
        const RoleManager& roles = RoleManager::Instance();
        // Looked up first, so a missing material leaves the model dressed as it was.
        const std::pair<const char*, std::shared_ptr<const engine::Material>> parts[] = {
            {"body", roles.GetMaterialByName(skin.Body)},
            {"hair", roles.GetMaterialByName(skin.Hair)},
            {"head", roles.GetMaterialByName(skin.Head)}};
        // A model without one of these parts still gets the others.
        for (const auto& [part, material] : parts)
            if (engine::Node* mesh = group->Find(part)) SetRendererMaterial(mesh, *material);
    } catch (const std::exception& e) {
        spdlog::error("home stage: skin {} of role {} not shown: {}", skinNum, roleNum, e.what());
    }
}

}  // namespace lumo
