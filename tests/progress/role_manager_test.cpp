#include "progress/role_manager.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "tables/all_tables.h"
#include "tables/table_helper.h"
#include "test_support.h"

namespace lumo {
namespace {

// The bundled assets and design tables, loaded as start-up loads them.
class RoleManagerTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::AssetCatalog::Open(std::string(LUMO_SOURCE_DIR) + "/assets");
        auto task = RoleManager::Instance().Initialize();
        for (int i = 0; i < 10 && !task.done(); ++i) Step();
        task.Get();
    }
};

TEST_F(RoleManagerTest, EveryRoleHasItsRunnerAndEverySkinItsThreeMaterials) {
    RoleManager& roles = RoleManager::Instance();
    const auto tables = TableHelper::AllTables();
    EXPECT_EQ(roles.PlayerCount(), tables->role.Data.size());
    for (const TableRole& role : tables->role.Data) {
        engine::Node* runner = roles.GetPlayerById(role.Id);
        EXPECT_EQ(runner->name(), "Player" + std::to_string(role.Id));
        for (const char* part : {"body", "hair", "head"})
            EXPECT_NE(runner->Find(std::string("PlayerX/PlayerY/Model/group2/") + part), nullptr) << role.Name << part;
        for (const TableSkin* skin : role.Skins.__Element()) {
            ASSERT_NE(skin, nullptr);
            for (const std::string& material : {skin->Body, skin->Hair, skin->Head})
                EXPECT_EQ(roles.GetMaterialByName(material)->name(), material);
        }
    }
    const auto ember = roles.GetMaterialByName("Nova_Body_Ember");
    EXPECT_EQ(ember->GetTexture("_MainTex"), "Nova_Body");
    EXPECT_EQ(ember->GetColor("_Color"), glm::vec4(0.85f, 0.28f, 0.12f, 1.0f));
}

TEST_F(RoleManagerTest, UnknownNamesAreErrorsNamingThem) {
    RoleManager& roles = RoleManager::Instance();
    try {
        roles.GetMaterialByName("Nova_Body_Missing");
        ADD_FAILURE() << "no such material";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("Nova_Body_Missing"), std::string::npos) << e.what();
    }
    EXPECT_THROW(roles.GetPlayerById(3), std::out_of_range);
}

TEST_F(RoleManagerTest, UnlockCostsComeFromTheRoleSkinList) {
    RoleManager& roles = RoleManager::Instance();
    EXPECT_EQ(roles.GetUnlockCost(0, 0), 0);
    EXPECT_EQ(roles.GetUnlockCost(1, 2), 500);
    EXPECT_EQ(roles.GetUnlockCost(2, 4), 2000);
    EXPECT_THROW(roles.GetUnlockCost(0, 5), std::out_of_range);
    EXPECT_THROW(roles.GetUnlockCost(0, -1), std::out_of_range);
    EXPECT_ANY_THROW(roles.GetUnlockCost(7, 0));
}

}  // namespace
}  // namespace lumo
