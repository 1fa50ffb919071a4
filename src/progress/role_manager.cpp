/*
 * Keeps the runner's materials and templates in two name-keyed dictionaries and looks up skin
 * prices in the design tables. Initialize fills the materials first and the templates second, and
 * the getters throw for a name that has not been loaded. Materials are parsed copies shared by
 * pointer, while templates stay as held assets that are released in the destructor or when a later
 * one takes the same name.
 */
#include "progress/role_manager.h"

#include <stdexcept>
#include <vector>

#include "engine/assets/asset_catalog.h"
#include "tables/table_helper.h"

namespace lumo {

RoleManager::~RoleManager() {
    // The loader may already be gone at process end; releasing then is harmless.
    for (auto& [name, fab] : _playerDictionary) engine::Release(fab);
}

engine::Task<void> RoleManager::Initialize() {
    // The loads run one after the other, so if a material file fails, the exception leaves here
    // and no template is loaded.
    co_await LoadMaterials();
    co_await LoadPlayerFabs();
}

engine::Task<void> RoleManager::LoadMaterials() {
    auto assets = co_await engine::LoadAssetsAsync<engine::JsonAsset>(kMaterialLabel);
    // Parsed as a whole first, so a bad file leaves the dictionary as it was.
    std::vector<std::shared_ptr<const engine::Material>> parsed;
    parsed.reserve(assets.size());
    try {
        for (auto& a : assets) {
            const auto& catalog = engine::AssetCatalog::Instance();
            const engine::CatalogEntry* entry = catalog.Find(a->address());
            // An address the catalog does not know stands in as its own display name.
            const std::string source = entry ? catalog.DisplayName(*entry) : a->address();
            parsed.push_back(std::make_shared<engine::Material>(engine::Material::FromJson(a->json(), a->name(), source)));
        }
    } catch (...) {
        // Every asset is given back on the failure path too, including those already parsed,
        // before the same exception goes on to the caller.
        for (auto& a : assets) engine::Release(a);
        throw;
    }
    // The materials are ours now; the file text is not needed.
    for (auto& a : assets) engine::Release(a);
    // Entries from an earlier load stay unless their name comes again. A caller that still holds a
    // replaced material keeps it alive through its shared_ptr.
    for (auto& m : parsed) _materialDictionary.insert_or_assign(m->name(), m);
}

engine::Task<void> RoleManager::LoadPlayerFabs() {
    auto assets = co_await engine::LoadAssetsAsync<engine::TemplateAsset>(kModelLabel);
    for (auto& a : assets) {
        // try_emplace leaves an existing entry alone, so on a repeated name the old asset is
        // released before the new one takes its slot. That way the dictionary holds one asset per
        // name for the destructor to release.
        auto [it, added] = _playerDictionary.try_emplace(a->name(), a);
        if (!added) {
            engine::Release(it->second);
            it->second = a;
        }
    }
}

std::shared_ptr<const engine::Material> RoleManager::GetMaterialByName(std::string_view name) const {
    auto it = _materialDictionary.find(name);
    if (it == _materialDictionary.end())
        throw std::out_of_range("material \"" + std::string(name) + "\" is not loaded");
    return it->second;
}

engine::Node* RoleManager::GetPlayerById(int num) const { return GetPlayerByName("Player" + std::to_string(num)); }

// The node belongs to the stored template asset, so the caller borrows it and must not destroy it.
engine::Node* RoleManager::GetPlayerByName(std::string_view name) const {
    auto it = _playerDictionary.find(name);
    if (it == _playerDictionary.end())
        throw std::out_of_range("runner template \"" + std::string(name) + "\" is not loaded");
    return it->second->root();
}

std::int32_t RoleManager::GetUnlockCost(int roleNum, int skinNum) const {
    const auto tables = TableHelper::AllTables();
    const TableRole& role = tables->FindTableRoleById(roleNum);
    const auto& names = role.Skins.Element;
    // Skins count from 0: a role with three skins accepts 0 to 2, and 3 throws.
    if (skinNum < 0 || static_cast<std::size_t>(skinNum) >= names.size())
        throw std::out_of_range("role " + std::to_string(roleNum) + " has no skin " + std::to_string(skinNum) + " (it has " +
                                std::to_string(names.size()) + ")");
    const auto skins = role.Skins.__Element();
    const TableSkin* skin = skins[static_cast<std::size_t>(skinNum)];
    // A skin number inside the list can still have a null entry here, which is reported separately
    // from a number out of range.
    if (!skin)
        throw std::out_of_range("role " + std::to_string(roleNum) + " skin " + std::to_string(skinNum) + " names no skin row");
    return skin->Cost;
}

}  // namespace lumo
