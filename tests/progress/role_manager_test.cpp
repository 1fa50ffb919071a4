/*
 * Checks the loaded roles, their skins' materials and the unlock costs against the bundled design
 * tables, and that the skins can be told apart by colour. The fixture opens the asset catalog and
 * completes RoleManager's loading before each test. For the colour check, Look reduces a material
 * to one approximate colour and Apart measures how far two such colours differ. The limits are
 * thus sums of channel differences, and changing a material's colour, tint or glow can break them.
 */
#include "progress/role_manager.h"

#include <stdexcept>
#include <string>
#include <vector>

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
        // Has to come before Initialize, which loads from the opened catalog.
        engine::AssetCatalog::Open(std::string(LUMO_SOURCE_DIR) + "/assets");
        auto task = RoleManager::Instance().Initialize();
        // Loading moves on with the frames; the limit of ten keeps a stuck load from looping
        // forever.
        for (int i = 0; i < 10 && !task.done(); ++i) Step();
        task.Get();
    }
};

TEST_F(RoleManagerTest, EveryRoleHasItsRunnerAndEverySkinItsThreeMaterials) {
    RoleManager& roles = RoleManager::Instance();
    const auto tables = TableHelper::AllTables();
    // One runner for each row of the role table, no more and no fewer.
    EXPECT_EQ(roles.PlayerCount(), tables->role.Data.size());
    for (const TableRole& role : tables->role.Data) {
        engine::Node* runner = roles.GetPlayerById(role.Id);
        EXPECT_EQ(runner->name(), "Player" + std::to_string(role.Id));
        for (const char* part : {"body", "hair", "head"})
            EXPECT_NE(runner->Find(std::string("PlayerX/PlayerY/Model/group2/") + part), nullptr) << role.Name << part;
        for (const TableSkin* skin : role.Skins.__Element()) {
            // Stops before the material names are read through a null skin.
            ASSERT_NE(skin, nullptr);
            for (const std::string& material : {skin->Body, skin->Hair, skin->Head})
                EXPECT_EQ(roles.GetMaterialByName(material)->name(), material);
        }
    }
    const auto ember = roles.GetMaterialByName("Nova_Body_Ember");
    // The texture's name lacks the skin's suffix; the colour checked next is what makes this
    // material ember.
    EXPECT_EQ(ember->GetTexture("_MainTex"), "Nova_Body");
    EXPECT_EQ(ember->GetColor("_Color"), glm::vec4(0.85f, 0.28f, 0.12f, 1.0f));
}

// How a part shows on the stage, roughly: its colour through the skin-tone tint, lit, plus its glow.
glm::vec3 Look(const engine::Material& m) {
    // White leaves the colour unchanged when a material has no tint; likewise a missing glow adds
    // nothing.
    const glm::vec3 tint = m.HasColor("_Tint") ? glm::vec3(m.GetColor("_Tint")) : glm::vec3(1.0f);
    const glm::vec3 glow = m.HasColor("_EmissionColor") ? glm::vec3(m.GetColor("_EmissionColor")) : glm::vec3(0.0f);
    // For the ember body colour (0.85, 0.28, 0.12), without tint or glow, this gives about (0.72,
    // 0.24, 0.10). The cap at 1 means that brightness beyond white does not count as a difference.
    return glm::min(glm::vec3(m.GetColor("_Color")) * tint * 0.85f + glow, glm::vec3(1.0f));
}

// Adds up the differences of the three channels: 0 for equal colours, 3 from black to white.
float Apart(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = glm::abs(a - b);
    return d.x + d.y + d.z;
}

// Every skin of every role (the roles' first skins too) can be told from every other at a glance,
// the skins of one role by their bodies alone, and each skin's hair stands out against its body.
TEST_F(RoleManagerTest, EverySkinLooksItsOwn) {
    RoleManager& roles = RoleManager::Instance();
    struct Skin {
        std::string name;
        int role;
        glm::vec3 body, hair, head;
    };
    std::vector<Skin> skins;
    for (const TableRole& role : TableHelper::AllTables()->role.Data)
        for (const TableSkin* s : role.Skins.__Element())
            skins.push_back({s->Name, role.Id, Look(*roles.GetMaterialByName(s->Body)),
                             Look(*roles.GetMaterialByName(s->Hair)), Look(*roles.GetMaterialByName(s->Head))});
    // Three roles with five skins each. The fixed count also keeps an empty list from passing the
    // loops unchecked.
    ASSERT_EQ(skins.size(), 15u);
    for (std::size_t i = 0; i < skins.size(); ++i) {
        const Skin& a = skins[i];
        EXPECT_GT(Apart(a.hair, a.body), 0.3f) << a.name;
        // Starts after i, so each pair is compared once and no skin with itself: 105 pairs for 15
        // skins.
        for (std::size_t j = i + 1; j < skins.size(); ++j) {
            const Skin& b = skins[j];
            // Body, hair and head are summed, so a small difference in one part can be made up by
            // the others. Within one role the body must also differ enough by itself.
            EXPECT_GT(Apart(a.body, b.body) + Apart(a.hair, b.hair) + Apart(a.head, b.head), 0.75f)
                << a.name << " and " << b.name << " look alike";
            if (a.role == b.role) EXPECT_GT(Apart(a.body, b.body), 0.4f) << a.name << " and " << b.name;
        }
    }
}

TEST_F(RoleManagerTest, UnknownNamesAreErrorsNamingThem) {
    RoleManager& roles = RoleManager::Instance();
    try {
        roles.GetMaterialByName("Nova_Body_Missing");
        // Reached only if the lookup did not throw.
        ADD_FAILURE() << "no such material";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("Nova_Body_Missing"), std::string::npos) << e.what();
    }
    // The role ids are 0 to 2, so 3 is the first unknown one.
    EXPECT_THROW(roles.GetPlayerById(3), std::out_of_range);
}

TEST_F(RoleManagerTest, UnlockCostsComeFromTheRoleSkinList) {
    RoleManager& roles = RoleManager::Instance();
    EXPECT_EQ(roles.GetUnlockCost(0, 0), 0);
    EXPECT_EQ(roles.GetUnlockCost(1, 2), 500);
    EXPECT_EQ(roles.GetUnlockCost(2, 4), 2000);
    // Each role has skins 0 to 4, so 5 is the first index past the end.
    EXPECT_THROW(roles.GetUnlockCost(0, 5), std::out_of_range);
    EXPECT_THROW(roles.GetUnlockCost(0, -1), std::out_of_range);
    // Any exception will do for an unknown role; its type is not fixed here.
    EXPECT_ANY_THROW(roles.GetUnlockCost(7, 0));
}

}  // namespace
}  // namespace lumo
