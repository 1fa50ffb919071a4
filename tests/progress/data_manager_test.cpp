/*
 * Checks how the player profile travels between memory and its JSON text under the key userData. A
 * test sets fields and saves, or stores a text of its own, and then restarts, which makes the next
 * DataManager read that text from disk. Missing keys take defaults, an audio offset out of range
 * is clamped, and a text that cannot be read as a profile is copied aside while the defaults are
 * used. KeptCopies looks into the SQLite file directly to see which texts are there.
 */
#include "progress/data_manager.h"

#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "engine/scene/services.h"
#include "engine/storage/player_prefs.h"
#include "persistence/storage_util.h"
#include "persistence/store_fixture.h"

namespace lumo {
namespace {

using engine::PlayerPrefs;

// The exact text saved for an untouched profile: keys in declaration order, no spaces, and three
// rows of five skins with just the first one open. A new or reordered profile field changes this
// string.
const std::string kDefaultText =
    R"({"userId":"","firstGame":true,"vibrationFlag":true,"weekTime":"","diamondNum":0,"sensitivityNum":0.0,)"
    R"("roleNum":0,"skinNum":0,"skinUnlock":[[true,false,false,false,false],[false,false,false,false,false],)"
    R"([false,false,false,false,false]],"audioOffsetMs":0})";

class DataManagerTest : public test::StoreTest {
protected:
    // A new process: nothing in memory, the store read back from disk.
    static DataManager& Restart() {
        // The old manager has to go before the store is reopened; Instance() then makes a new one
        // that can know only what is on disk. References into the old profile end here.
        engine::Services::Instance().End<DataManager>();
        Reopen();
        return DataManager::Instance();
    }
    // Goes around DataManager, so a test can store text that a save would not produce.
    static void Store(const std::string& text) {
        PlayerPrefs::SetString("userData", text);
        PlayerPrefs::Save();
    }
    // The profile's key and every copy kept aside for it, (key, value) in key order, read from the
    // file itself.
    std::vector<std::pair<std::string, std::string>> KeptCopies() const {
        Reopen();
        std::vector<std::pair<std::string, std::string>> kept;
        // A separate read-only connection, so looking at the file cannot change it.
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2((tmp_ / "prefs.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        // The pattern needs the dot, so it matches userData.unreadable-... but not the bare key,
        // which the first condition adds. Ordering by key puts userData first, as it is a prefix
        // of the others; the tests rely on it being kept[0].
        sqlite3_prepare_v2(db, "SELECT key, value FROM prefs WHERE key = 'userData' OR key LIKE 'userData.%' ORDER BY key", -1, &s, nullptr);
        // SQLite's text pointers last only until the next step or finalize, so each row is copied
        // into strings here.
        while (sqlite3_step(s) == SQLITE_ROW)
            kept.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has one open.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return kept;
    }
};

TEST_F(DataManagerTest, NewPlayerGetsTheDefaultsAndNothingIsStoredUntilASave) {
    const UserData& profile = DataManager::Instance().UserData;
    EXPECT_EQ(profile.userId, "");
    EXPECT_TRUE(profile.firstGame);
    EXPECT_TRUE(profile.vibrationFlag);
    for (int role = 0; role < UserData::kRoleCount; ++role)
        for (int skin = 0; skin < UserData::kSkinCount; ++skin)
            EXPECT_EQ(profile.skinUnlock[role][skin], role == 0 && skin == 0) << role << "," << skin;
    // Reading the defaults must not write them.
    EXPECT_FALSE(StorageUtil::HasKey("userData"));

    DataManager::Instance().SaveUserData();
    // Makes the comparison below use the text on disk, not values still held in memory.
    Reopen();
    EXPECT_EQ(StorageUtil::GetlocalStorage("userData"), kDefaultText);
}

TEST_F(DataManagerTest, SavedProfileRoundTripsInDeclarationOrder) {
    UserData& profile = DataManager::Instance().UserData;
    profile.userId = "1700000000_4242";
    profile.firstGame = false;
    profile.weekTime = "w";
    profile.diamondNum = 1250;
    // As a double this float is about 0.300000012, yet the text must say 0.3, so the writer has to
    // print the short form that reads back to the same float.
    profile.sensitivityNum = 0.3f;
    profile.roleNum = 2;
    profile.skinNum = 4;
    profile.skinUnlock[1][1] = true;
    profile.skinUnlock[2][4] = true;
    profile.audioOffsetMs = -42;
    DataManager::Instance().SaveUserData();
    // A copy, because Restart ends the manager that the profile reference points into.
    const UserData saved = profile;

    DataManager& again = Restart();
    EXPECT_EQ(StorageUtil::GetlocalStorage("userData"),
              R"({"userId":"1700000000_4242","firstGame":false,"vibrationFlag":true,"weekTime":"w",)"
              R"("diamondNum":1250,"sensitivityNum":0.3,"roleNum":2,"skinNum":4,"skinUnlock":)"
              R"([[true,false,false,false,false],[false,true,false,false,false],[false,false,false,false,true]],)"
              R"("audioOffsetMs":-42})");
    EXPECT_EQ(again.UserData, saved);
}

TEST_F(DataManagerTest, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
    Store(R"({"diamondNum":300,"vibrationFlag":false,"retired":"x"})");
    UserData expected;
    expected.diamondNum = 300;
    expected.vibrationFlag = false;
    EXPECT_EQ(Restart().UserData, expected);
    // The one entry is the main key itself.
    EXPECT_EQ(KeptCopies().size(), 1u);  // nothing kept aside
}

TEST_F(DataManagerTest, TheAudioOffsetReadsZeroFromAnOldProfileAndIsHeldWithinItsRange) {
    // A profile saved before the offset existed.
    Store(R"({"userId":"1700000000_7","diamondNum":40,"sensitivityNum":0.5})");
    EXPECT_EQ(Restart().UserData.audioOffsetMs, 0);
    EXPECT_EQ(Restart().UserData.diamondNum, 40);

    // Both ends of the range, -300 and 300, are accepted without a warning, and 301 becomes 300
    // with one. 2000000000 still fits a signed 32-bit integer, so it is clamped as well and does
    // not make the profile unreadable.
    const struct {
        const char* stored;
        std::int32_t used;
        bool warned;
    } cases[] = {{"-300", -300, false}, {"300", 300, false}, {"57", 57, false},
                 {"301", 300, true},    {"-1000", -300, true}, {"2000000000", 300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        test::LogCapture log;
        Store(std::string(R"({"diamondNum":40,"audioOffsetMs":)") + c.stored + "}");
        const UserData& read = Restart().UserData;
        EXPECT_EQ(read.audioOffsetMs, c.used);
        EXPECT_EQ(read.diamondNum, 40) << "the rest of the profile is kept";
        // Compares found with expected, so the cases within range also prove that no warning was
        // logged.
        EXPECT_EQ(log.text().find("\"audioOffsetMs\" " + std::string(c.stored) + " is outside") != std::string::npos,
                  c.warned)
            << log.text();
        EXPECT_EQ(KeptCopies().size(), 1u) << "a usable profile is not set aside";
    }
}

TEST_F(DataManagerTest, UnreadableProfileIsKeptAsideAndTheDefaultsUsed) {
    // One flaw per text: cut off, a wrong type, a fraction for a whole number, a number above
    // 2147483647, a missing skin row, rows too short, 0 for false, and an array at the top. A
    // single bad field is enough to make the whole profile unreadable.
    const std::vector<std::string> texts = {
        R"({"userId":"1700000000_1","diamondNum":)",
        R"({"diamondNum":"300"})",
        R"({"firstGame":0})",
        R"({"sensitivityNum":"fast"})",
        R"({"audioOffsetMs":"late"})",
        R"({"audioOffsetMs":12.5})",
        R"({"diamondNum":3000000000})",
        R"({"skinUnlock":[[true,false,false,false,false],[false,false,false,false,false]]})",
        R"({"skinUnlock":[[true],[false],[false]]})",
        R"({"skinUnlock":[[true,false,false,false,false],[0,0,0,0,0],[false,false,false,false,false]]})",
        R"(["1700000000_1"])",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        test::LogCapture log;
        // Removes the copy kept for the previous text, which would otherwise add to the count
        // below.
        StorageUtil::RemoveAllStorage();
        Store(text);
        DataManager& manager = Restart();
        manager.Init();  // start-up reads again; still one copy
        EXPECT_EQ(manager.UserData, UserData{});
        EXPECT_NE(log.text().find("\"userData\" is unreadable"), std::string::npos) << log.text();

        auto kept = KeptCopies();
        ASSERT_EQ(kept.size(), 2u);  // the main key, untouched, and one copy
        EXPECT_EQ(kept[0], std::pair(std::string("userData"), text));
        // Only the start of the key is fixed here; what follows the dash is left open.
        EXPECT_TRUE(kept[1].first.starts_with("userData.unreadable-")) << kept[1].first;
        EXPECT_EQ(kept[1].second, text);

        // A real save replaces the main key; the copy stays.
        DataManager::Instance().UserData.diamondNum = 7;
        DataManager::Instance().SaveUserData();
        kept = KeptCopies();
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[0].first, "userData");
        EXPECT_NE(kept[0].second.find("\"diamondNum\":7"), std::string::npos);
        EXPECT_EQ(kept[1].second, text);
    }
}

}  // namespace
}  // namespace lumo
