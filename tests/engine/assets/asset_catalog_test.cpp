/*
 * Catalogues are opened from the fixture folder, from the game's own assets and from bad files
 * written on the spot. Good ones are asked for entries by address and for lists by key, where the
 * order of the result counts as well as its content. Bad ones must be refused with an AssetError
 * that says what is wrong, and must leave the catalogue already open in place.
 */
#include "engine/assets/asset_catalog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::AssetCatalog;
using engine::AssetError;
using engine::MergeMode;

const fs::path kFixtures = fs::path(LUMO_FIXTURES) / "assets";

// Keeps the order of the selection, so the comparisons below also fail on a wrong order.
std::vector<std::string> Addresses(const std::vector<const engine::CatalogEntry*>& entries) {
    std::vector<std::string> out;
    for (auto* e : entries) out.push_back(e->address);
    return out;
}

TEST(AssetCatalogTest, FolderEntriesAddEveryJsonFileSortedByName) {
    AssetCatalog catalog(kFixtures);
    auto* road = catalog.Find("Fab/Game/Road");
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->name, "Road");
    EXPECT_EQ(road->file, "templates/GameFab/Road.json");
    EXPECT_EQ(road->kind, engine::AssetKind::Template);
    EXPECT_EQ(catalog.DisplayName(*road), "assets/templates/GameFab/Road.json");
    // Without an addressPrefix the folder itself is the prefix; other files are no templates.
    EXPECT_NE(catalog.Find("templates/TempoFab/Tile_A"), nullptr);
    EXPECT_EQ(catalog.Find("templates/TempoFab/notes"), nullptr);
    // An entry's name need not be the last part of its address.
    EXPECT_EQ(catalog.Find("Data/Config")->name, "GameConfig");

    EXPECT_EQ(Addresses(catalog.Select({"GameFab"}, MergeMode::Union)),
              (std::vector<std::string>{"Fab/Game/Barrier", "Fab/Game/Road", "Fab/Extra/Road"}));
}

TEST(AssetCatalogTest, MergeModes) {
    AssetCatalog catalog(kFixtures);
    EXPECT_EQ(Addresses(catalog.Select({"Basic", "Data"}, MergeMode::Intersection)),
              (std::vector<std::string>{"Data/Greeting"}));
    // A key can also be the address of a single entry, mixed freely with labels.
    EXPECT_EQ(Addresses(catalog.Select({"Basic", "Scenes/Game"}, MergeMode::Union)),
              (std::vector<std::string>{"Scenes/Game", "Data/Greeting", "Fab/Extra/Road"}));
    // The first key has entries, so nothing of "Data" is added.
    EXPECT_EQ(Addresses(catalog.Select({"Scenes", "Data"}, MergeMode::UseFirst)),
              (std::vector<std::string>{"Scenes/Game", "Scenes/Home"}));
    // Known keys with no entry in common give an empty list; an unknown key throws, even in a
    // union where the other key has matches.
    EXPECT_TRUE(catalog.Select({"Scenes", "Data"}, MergeMode::Intersection).empty());
    EXPECT_THROW(catalog.Select({"Data", "Nope"}, MergeMode::Union), AssetError);
}

// The constructor throws on a bad catalogue, so this also fails when the game's own file is
// broken.
TEST(AssetCatalogTest, GameCatalogueOpens) {
    AssetCatalog catalog(fs::path(LUMO_SOURCE_DIR) / "assets");
    for (const char* label : {"PanelFab", "UIFab", "GameFab", "TempoFab"}) EXPECT_TRUE(catalog.IsKnownKey(label)) << label;
}

class BadCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        dir_ = fs::temp_directory_path() / ("lumo_catalog_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "assets" / "templates");
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Write(const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a catalogue reads it. Opening it empties the file, so each case replaces the last.
        std::ofstream(dir_ / "assets" / "catalog.json") << text;
        return dir_ / "assets";
    }
    fs::path dir_;
};

TEST_F(BadCatalogTest, RefusedWithMessage) {
    // Entries are numbered from zero in the messages, so the second "a" is entry 1. The path
    // "templates/../../x.json" starts inside the folder and leaves it only at its second "..", so
    // looking at the start of a path is not enough.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"assets": [{"address": "a", "file": "../secret.json", "kind": "json"}]})",
         "path \"../secret.json\" leaves the assets folder"},
        {R"({"assets": [{"address": "a", "file": "templates/../../x.json", "kind": "json"}]})", "leaves the assets folder"},
        {R"({"assets": [{"address": "a", "file": "/etc/passwd", "kind": "text"}]})",
         "path \"/etc/passwd\" must be relative to the assets folder"},
        {R"({"assets": [{"folder": "..", "kind": "template"}]})", "leaves the assets folder"},
        {R"({"assets": [{"address": "a", "file": "a.json", "kind": "sound"}]})", "unknown kind \"sound\""},
        {R"({"assets": [{"address": "a", "file": "a.json", "kind": "json"}, {"address": "a", "file": "b.json", "kind": "json"}]})",
         "entry 1: address \"a\" is already in the catalogue"},
        {R"({"assets": [{"folder": "templates/Nope", "kind": "template"}]})", "folder \"templates/Nope\" does not exist"},
        {R"({"assets": [{"address": "a", "file": "a.json", "kind": "json", "label": ["x"]}]})", "unknown key \"label\""},
        {R"({"assets": [{"address": "a", "kind": "json"}]})", "entry 0: has no \"file\""},
        {R"({"assets": {}})", "must be an object with an \"assets\" array"},
        {R"({"assets": [)", "invalid JSON"},
    };
    for (const auto& c : cases) {
        fs::path root = Write(c.json);
        try {
            AssetCatalog catalog(root);
            // Reached only when the constructor did not throw. An exception of another type is not
            // caught below and fails the test too.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const AssetError& e) {
            std::string what = e.what();
            // rfind from position 0 can match only at the very start, so the message must begin
            // with the file's name.
            EXPECT_EQ(what.rfind("assets/catalog.json: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

TEST_F(BadCatalogTest, OpenKeepsCurrentCatalogueWhenTheNewOneIsBad) {
    AssetCatalog::Open(kFixtures);
    // "[]" is valid JSON but not an object. Open must throw before it replaces the shared
    // instance, which the next line still expects to hold the fixtures.
    EXPECT_THROW(AssetCatalog::Open(Write("[]")), AssetError);
    EXPECT_NE(AssetCatalog::Instance().Find("Scenes/Game"), nullptr);
}

}  // namespace
