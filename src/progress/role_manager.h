#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset.h"
#include "engine/async/task.h"
#include "engine/render/material.h"
#include "engine/scene/node.h"
#include "framework/core/singleton.h"

namespace lumo {

// The runner's roles: their templates and the skin materials, loaded once at start-up, and the
// skins' prices from the design tables.
class RoleManager final : public framework::Singleton<RoleManager> {
public:
    static constexpr const char* kMaterialLabel = "PlayerMaterials";
    static constexpr const char* kModelLabel = "PlayerModel";

    // LoadMaterials, then LoadPlayerFabs.
    engine::Task<void> Initialize();
    // Every material file labelled "PlayerMaterials", under its asset name; a later one of the
    // same name replaces an earlier one. A file that is not a material fails the load.
    engine::Task<void> LoadMaterials();
    // Every template labelled "PlayerModel", its root node under its asset name.
    engine::Task<void> LoadPlayerFabs();

    // Throws std::out_of_range naming a material that was not loaded.
    std::shared_ptr<const engine::Material> GetMaterialByName(std::string_view name) const;
    // The template "Player" + num; throws std::out_of_range naming it when not loaded.
    engine::Node* GetPlayerById(int num) const;
    // The template of that name; throws std::out_of_range naming it when not loaded.
    engine::Node* GetPlayerByName(std::string_view name) const;
    // The Cost of skin `skinNum` of the role row whose Id is `roleNum`. An unknown role or a skin
    // number outside the role's list throws (TableError / std::out_of_range).
    std::int32_t GetUnlockCost(int roleNum, int skinNum) const;

    std::size_t MaterialCount() const { return _materialDictionary.size(); }
    std::size_t PlayerCount() const { return _playerDictionary.size(); }

private:
    friend class framework::Singleton<RoleManager>;
    RoleManager() = default;
    ~RoleManager() override;

    std::map<std::string, std::shared_ptr<const engine::Material>, std::less<>> _materialDictionary;
    // Holding the template asset keeps its node tree alive.
    std::map<std::string, std::shared_ptr<engine::TemplateAsset>, std::less<>> _playerDictionary;
};

}  // namespace lumo
