/*
 * Checks the template store from two sides: which templates it lists under a label, and how many
 * loads the asset loader still counts for each address. A test loads a label to the end, looks
 * templates up by label and name, then compares the load counts to see whether replacing or
 * clearing a template gave its load back. The store is reached through a shared instance.
 */
#include "panels/fab_manager.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_test_support.h"
#include "test_support.h"

namespace {

using engine::LoadCount;
using lumo::FabManager;

class FabManagerTest : public lumo::test::AssetTest {
protected:
    // A load that fails throws out of this call instead of returning false, which the EXPECT_THROW
    // checks on it rely on.
    bool Load(const std::string& label) {
        auto task = FabManager::Instance().LoadFabFolderByLabel(label);
        return Await(task);
    }
    // The tag is joined to the name because two templates may share a name: only
    // "Road:Replacement" shows which Road won.
    static std::vector<std::string> Names(const std::vector<engine::Node*>& nodes) {
        std::vector<std::string> out;
        for (auto* n : nodes) out.push_back(n->name() + ":" + n->tag());
        return out;
    }
};

TEST_F(FabManagerTest, LoadingTwiceKeepsOneEntryPerNameAndOneLoadEach) {
    auto& fabs = FabManager::Instance();
    EXPECT_TRUE(Load("GameFab"));
    EXPECT_TRUE(Load("GameFab"));
    // The label's later Road (the extra folder) replaced the first one in its place.
    EXPECT_EQ(Names(fabs.GetDictionaryValues("GameFab")), (std::vector<std::string>{"Barrier:Barrier", "Road:Replacement"}));
    EXPECT_EQ(fabs.GetFabByName("GameFab", "Road")->tag(), "Replacement");
    EXPECT_EQ(LoadCount("Fab/Extra/Road"), 1);
    EXPECT_EQ(LoadCount("Fab/Game/Barrier"), 1);
    EXPECT_EQ(LoadCount("Fab/Game/Road"), 0) << "a replaced template is given back";
    // Loading one label leaves the panel dictionary alone.
    EXPECT_TRUE(fabs.pannelFabDictionary.empty());

    // The store keeps its templates alive even when the loader lets go of everything.
    engine::Node* road = fabs.GetFabByName("GameFab", "Road");
    // Opening a catalogue again makes the loader drop its assets. The raw pointer was taken before
    // that, so the checks below hold only while the store itself owns the template.
    engine::AssetCatalog::Open(std::string(LUMO_FIXTURES) + "/assets");
    EXPECT_EQ(road->name(), "Road");
    EXPECT_NE(road->Instantiate(), nullptr);
}

TEST_F(FabManagerTest, LookupsOutsideTheFourLabels) {
    auto& fabs = FabManager::Instance();
    EXPECT_TRUE(Load("Basic")) << "a label outside the four loads and stores nothing";
    EXPECT_EQ(LoadCount("Fab/Extra/Road"), 0);
    EXPECT_TRUE(Load("GameFab"));

    // The two kinds of miss differ: an unknown label gives nullptr, while a known label without
    // that name throws.
    EXPECT_EQ(fabs.GetFabByName("Other", "Road"), nullptr);
    EXPECT_THROW(fabs.GetFabByName("GameFab", "Missing"), std::out_of_range);
    try {
        fabs.GetDictionaryValues("Other");
        ADD_FAILURE() << "no dictionary for Other";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "未找到字典Other");
    }
    // Clearing an unknown label does nothing, so Barrier and Road are still there.
    fabs.ClearDictionary("Other");
    EXPECT_EQ(fabs.gameFabDictionary.size(), 2u);
}

TEST_F(FabManagerTest, ClearAndReloadAndBatchFailure) {
    auto& fabs = FabManager::Instance();
    EXPECT_TRUE(Load("TempoFab"));
    fabs.ClearDictionary("TempoFab");
    EXPECT_TRUE(fabs.GetDictionaryValues("TempoFab").empty());
    // Clearing gives the loads back, so the count falls to 0 and the label can be loaded afresh.
    EXPECT_EQ(LoadCount("templates/TempoFab/Tile_A"), 0);
    EXPECT_TRUE(Load("TempoFab"));
    EXPECT_EQ(Names(fabs.GetDictionaryValues("TempoFab")), (std::vector<std::string>{"Tile_A:Untagged"}));

    EXPECT_THROW(Load("Broken"), engine::AssetError);
    EXPECT_THROW(Load("NoSuchLabel"), engine::AssetError);
}

}  // namespace
