/*
 * Tests how TableHelper gets its tables: built on first access from the bundled document, built
 * asynchronously over engine steps, or replaced by a fetched document. A fetched document that
 * cannot be read is turned down with false and a log entry while the current tables stay in place.
 * The load mode and file type are static settings in Config that steer the build, so the fixture
 * puts them back after each test. The last test checks the shipped data itself.
 */
#include "tables/table_helper.h"

#include <fstream>
#include <iterator>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/assets/asset_catalog.h"
#include "tables/base64.h"
#include "test_helpers.h"
#include "test_support.h"

namespace {

using lumo::AllTables;
using lumo::Config;
using lumo::TableError;
using lumo::TableHelper;
using ::testing::HasSubstr;
namespace tabletool = lumo::tabletool;

std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    // Returned when nothing was thrown, so a comparison with an expected message fails and shows
    // why.
    return "(no failure)";
}

std::string BundledDocument() {
    std::ifstream in(std::filesystem::path(LUMO_SOURCE_DIR) / "assets/TableTool/allInOne.json", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The game's own catalogue, with the tables unloaded and the tool's settings at their defaults.
class TableHelperTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::AssetCatalog::Open(std::filesystem::path(LUMO_SOURCE_DIR) / "assets");
    }
    void TearDown() override {
        // These settings outlive the test object. Without the reset, a test that switches to
        // Addressable or Base64 would make the following ones load in the wrong way.
        Config::LoadMode = tabletool::LoadMode::Resource;
        Config::FileType = tabletool::JsonFileType::Json;
        EngineTest::TearDown();
    }
};

TEST_F(TableHelperTest, FirstAccessBuildsFromTheLocalDocumentAndAFetchedOneReplacesIt) {
    auto local = TableHelper::AllTables();
    EXPECT_EQ(local->role.Data.size(), 3u);
    EXPECT_EQ(engine::LoadCount(TableHelper::kResourceAddress), 0) << "the document is given back after reading";

    std::string fetched = BundledDocument();
    // Each call changes the first "Nova" still left: this one the name in the row, the next one
    // the key in the index. Both have to change for the row and its index to agree. The 6 is the
    // length of the name with its quotes.
    fetched.replace(fetched.find("\"Nova\""), 6, "\"Neon\"");
    fetched.replace(fetched.find("\"Nova\""), 6, "\"Neon\"");  // the name index
    ASSERT_TRUE(TableHelper::ApplyFetchedDocument(fetched));
    auto served = TableHelper::AllTables();
    EXPECT_EQ(served->FindTableRoleById(0).Name, "Neon");
    EXPECT_EQ(&AllTables::Instance(), served.get());

    EXPECT_FALSE(TableHelper::ApplyFetchedDocument("<html>502 Bad Gateway</html>"));
    EXPECT_FALSE(TableHelper::ApplyFetchedDocument("{\"MusicConfig\": 1e400}")) << "a number beyond a double";
    EXPECT_EQ(TableHelper::AllTables(), served) << "a bad download keeps the tables";
    {
        lumo::test::LogCapture log;
        std::string overflow = BundledDocument();
        // The comma is part of the pattern so that ids such as 10 or 11, which also begin with 1,
        // are not matched.
        const std::string first = "\"id\": 1,";
        overflow.replace(overflow.find(first), first.size(), "\"id\": 1e400,");
        EXPECT_FALSE(TableHelper::ApplyFetchedDocument(overflow, "http://cdn.example/allInOne_1.json"));
        EXPECT_THAT(log.text(), HasSubstr("design tables from http://cdn.example/allInOne_1.json were not used: "
                                          "allInOne: not a JSON document"));
        EXPECT_THAT(log.text(), HasSubstr("1e400"));
    }
    EXPECT_EQ(TableHelper::AllTables(), served);
}

TEST_F(TableHelperTest, AsynchronousBuildWaitsForTheLoadAndDoesNothingWhenBuilt) {
    auto task = TableHelper::BuildAsync();
    EXPECT_FALSE(task.done());
    // Limited to five steps, so a load that never finishes fails the assertion below instead of
    // hanging the test.
    for (int i = 0; i < 5 && !task.done(); ++i) Step();
    ASSERT_TRUE(task.done());
    task.Get();
    auto built = TableHelper::AllTables();

    auto again = TableHelper::BuildAsync();
    EXPECT_TRUE(again.done()) << "already built: completes at once";
    again.Get();
    EXPECT_EQ(TableHelper::AllTables(), built);
}

TEST_F(TableHelperTest, ModesAndMissingTablesFailWithTheToolsMessages) {
    Config::LoadMode = tabletool::LoadMode::Addressable;
    EXPECT_EQ(MessageOf([] { TableHelper::Build(); }), "Addressable模式下请调用异步方法：BuildAsync()主动构建");
    auto task = TableHelper::BuildAsync();
    // The failure does not come out of BuildAsync itself. The task is finished at once and holds
    // the error until Get is called.
    ASSERT_TRUE(task.done());
    EXPECT_EQ(MessageOf([&] { task.Get(); }), "请重新导表生成对应的TableTool");
    EXPECT_EQ(MessageOf([] { TableHelper::AllTables(); }), "TableTool未构建,请先构建！");

    Config::LoadMode = static_cast<tabletool::LoadMode>(7);
    EXPECT_THROW(TableHelper::Build(), std::out_of_range);

    Config::LoadMode = tabletool::LoadMode::Resource;
    Config::FileType = tabletool::JsonFileType::Base64;
    EXPECT_NE(MessageOf([] { TableHelper::Build(); }).find("not Base64 text"), std::string::npos)
        << "the bundled document is plain JSON";
    EXPECT_FALSE(TableHelper::IsBuilt());
}

TEST(TableHelperWithoutEngineTest, NothingIsLoadedBehindTheCallersBack) {
    // This test uses no fixture, so no engine is running. Access must then fail with the not-built
    // message instead of starting a load.
    ASSERT_FALSE(engine::Engine::HasInstance());
    EXPECT_EQ(MessageOf([] { TableHelper::AllTables(); }), "TableTool未构建,请先构建！");
}

// The design data that ships with the game.
TEST_F(TableHelperTest, BundledDesignDataIsComplete) {
    auto t = TableHelper::AllTables();
    EXPECT_EQ(lumo::TableHelperExtension::GetTopMusicArr(*t),
              (std::vector<std::string>{"demo01", "demo02", "demo03", "demo04", "demo05", "demo06"}));
    EXPECT_EQ(t->FindTableMusicConfigByTitle("unlcokMusicArrCN").Value, (std::vector<std::string>{"demo01", "demo02"}));
    EXPECT_TRUE(t->IdList.Data.empty());

    ASSERT_EQ(t->role.Data.size(), 3u);
    std::set<std::string> materials;
    for (std::size_t r = 0; r < t->role.Data.size(); ++r) {
        // Uses the row number as the id, so the roles must be numbered 0, 1, 2 in table order.
        // Comparing addresses then proves that the id index and the name index lead to the same
        // row.
        const auto& role = t->FindTableRoleById(static_cast<std::int32_t>(r));
        EXPECT_EQ(&t->FindTableRoleByName(role.Name), &role);
        auto skins = role.Skins.__Element();
        ASSERT_EQ(skins.size(), 5u) << role.Name;
        for (std::size_t s = 0; s < skins.size(); ++s) {
            ASSERT_NE(skins[s], nullptr);
            EXPECT_EQ(&t->FindTableSkinById(skins[s]->Id), skins[s]);
            // Compares two conditions, so it fails both when the first skin costs something and
            // when a later one is free.
            EXPECT_EQ(skins[s]->Cost == 0, s == 0) << skins[s]->Name << ": only the first skin is free";
            EXPECT_GE(skins[s]->Cost, 0);
            EXPECT_LE(skins[s]->Cost, 2000);
            for (const auto* part : {&skins[s]->Body, &skins[s]->Hair, &skins[s]->Head}) {
                EXPECT_FALSE(part->empty());
                materials.insert(*part);
            }
        }
    }
    // The set drops repeated names: 3 roles with 5 skins of 3 parts make 45, and a single shared
    // material would leave fewer.
    EXPECT_EQ(materials.size(), 45u) << "every skin part has a material of its own";
}

}  // namespace
