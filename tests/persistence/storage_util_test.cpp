/*
 * Checks that records written through StorageUtil survive on disk, that unreadable text is
 * reported and kept, and that refused saves are retried. A small Progress record with its own
 * to_json and from_json plays the part of game data. Tests write through StorageUtil or the
 * preference classes, call Reopen to drop what is only in memory, then read again, so the values
 * they compare come from disk. Log wording is part of what is checked, and each LogCapture is
 * created before the call whose lines it should hold.
 */
#include "persistence/storage_util.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/disk_limits.h"
#include "engine/storage/player_prefs.h"
#include "persistence/player_pref_tools.h"
#include "persistence/store_fixture.h"

namespace lumo {
namespace {

using engine::PlayerPrefs;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa", at 0 and at 1.
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A small record of the kind the game stores.
struct Progress {
    std::string musicId;
    std::int32_t starNum = 0;
    bool isUnlock = false;
    float best = 0.0f;
    // Compares best exactly, with no tolerance, so a float that changed at all on its way through
    // the text fails the test.
    bool operator==(const Progress&) const = default;
};

// Found by the JSON library through argument-dependent lookup. The order of the assignments is the
// order of the fields in the stored text, which one test compares character by character.
// StoredFloat keeps 0.1f as 0.1 in the text instead of the longer digits a widened float would
// show.
void to_json(Json& j, const Progress& p) {
    j = Json::object();
    j["musicId"] = p.musicId;
    j["starNum"] = p.starNum;
    j["isUnlock"] = p.isUnlock;
    j["best"] = record_json::StoredFloat(p.best);
}

// RequireObject comes first so that an array such as ["s1"] is refused as a whole before a field
// is looked up. A missing key leaves its field at the default and an unknown key is ignored; both
// happen in the parse table below.
void from_json(const Json& j, Progress& p) {
    record_json::RequireObject(j, "progress");
    record_json::Read(j, "musicId", p.musicId);
    record_json::Read(j, "starNum", p.starNum);
    record_json::Read(j, "isUnlock", p.isUnlock);
    record_json::Read(j, "best", p.best);
}

class StorageUtilTest : public test::StoreTest {};

// A save the disk refuses does not reach the caller: it is logged with its reason (once as an
// error while it goes on failing), the handler hears every one, and the first save the disk takes
// writes every change that waited.
TEST_F(StorageUtilTest, ARefusedSaveIsReportedAndTheNextSaveWritesEverything) {
    // Gives the disk an older value, so reading "after" at the end proves that the waiting change
    // replaced it.
    StorageUtil::SetlocalStorage("userData", Progress{"before"});
    std::vector<std::string> told;
    StorageUtil::SetSaveFailureHandler([&](const std::string& reason) { told.push_back(reason); });
    {
        test::LogCapture log;
        // The refusal lasts until the end of this block, so both saves inside it fail and the one
        // after it goes through.
        storage_test::FileSizeLimit full(0);
        StorageUtil::SetlocalStorage("userData", Progress{"after", 5});
        // A second refused save under another key: the handler is told again, while the log now
        // has a warning in place of a second error.
        StorageUtil::SetlocalStorage("musicData", std::vector<Progress>(300, Progress{"song"}));
        EXPECT_TRUE(StorageUtil::SaveFailing());
        ASSERT_EQ(told.size(), 2u);
        EXPECT_NE(told[0].find("prefs.sqlite"), std::string::npos) << told[0];
        const std::string lines = log.text();
        EXPECT_EQ(1u, CountOf(lines, "[error] progress not saved: cannot save preferences to")) << lines;
        EXPECT_EQ(1u, CountOf(lines, "[warning] progress still not saved")) << lines;
    }
    // The handler holds a reference to told, a local of this test, so it is taken out before that
    // vector goes away.
    StorageUtil::SetSaveFailureHandler({});
    test::LogCapture log;
    // This save touches a third key only, yet the reads after Reopen find userData and musicData
    // as well.
    StorageUtil::SetlocalStorage("weekTime", std::string("now"));
    EXPECT_FALSE(StorageUtil::SaveFailing());
    EXPECT_NE(log.text().find("progress saved again"), std::string::npos);
    Reopen();
    Progress user;
    std::vector<Progress> songs;
    EXPECT_EQ(StorageUtil::ReadRecord("userData", user), RecordStatus::Loaded);
    EXPECT_EQ(user, (Progress{"after", 5}));
    EXPECT_EQ(StorageUtil::ReadRecord("musicData", songs), RecordStatus::Loaded);
    EXPECT_EQ(songs.size(), 300u);
    EXPECT_TRUE(StorageUtil::HasKey("weekTime"));
}

TEST_F(StorageUtilTest, RecordsAreStoredAsOneLineInFieldOrderAndFlushedAtOnce) {
    EXPECT_EQ(StorageUtil::GetlocalStorage("musicData"), "");
    EXPECT_FALSE(StorageUtil::HasKey("musicData"));

    // Each value tests one formatting rule: the inner quotes must be escaped, Ⅱ stays as it is, -1
    // keeps its sign, 0.1f is written as 0.1 and 2.0f keeps its decimal point.
    const std::vector<Progress> songs = {{"zeta", 3, true, 0.1f}, {"alpha \"Ⅱ\"", -1, false, 2.0f}};
    StorageUtil::SetlocalStorage("musicData", songs);
    // No explicit save comes before this, so the text is found again only if SetlocalStorage
    // flushed it itself.
    Reopen();

    ASSERT_TRUE(StorageUtil::HasKey("musicData"));
    const std::string text = StorageUtil::GetlocalStorage("musicData");
    EXPECT_EQ(text,
              R"([{"musicId":"zeta","starNum":3,"isUnlock":true,"best":0.1},)"
              R"({"musicId":"alpha \"Ⅱ\"","starNum":-1,"isUnlock":false,"best":2.0}])");
    std::vector<Progress> read;
    EXPECT_EQ(StorageUtil::ReadRecord("musicData", read), RecordStatus::Loaded);
    EXPECT_EQ(read, songs);
}

TEST_F(StorageUtilTest, ParsingStoredText) {
    struct Case {
        std::string text;
        RecordStatus status;
        Progress expected;  // defaults unless loaded
        std::string error;  // part of the reason, for unreadable text
    };
    const std::vector<Case> cases = {
        {"", RecordStatus::Absent, {}, ""},
        {" \n", RecordStatus::Absent, {}, ""},
        {"null", RecordStatus::Absent, {}, ""},
        {R"({"starNum":4,"unknown":[1,2],"musicId":"s1"})", RecordStatus::Loaded, {"s1", 4, false, 0.0f}, ""},
        {R"({"best":7})", RecordStatus::Loaded, {"", 0, false, 7.0f}, ""},
        {R"({"musicId":"s1")", RecordStatus::Unreadable, {}, "parse error"},
        {R"({"musicId":"s1"} trailing)", RecordStatus::Unreadable, {}, "parse error"},
        {R"(["s1"])", RecordStatus::Unreadable, {}, "not an object"},
        {R"({"musicId":5})", RecordStatus::Unreadable, {}, "\"musicId\" holds an integer, not a string"},
        {R"({"starNum":"3"})", RecordStatus::Unreadable, {}, "\"starNum\" holds a string"},
        {R"({"starNum":2.5})", RecordStatus::Unreadable, {}, "\"starNum\" holds a fractional number"},
        {R"({"starNum":2147483648})", RecordStatus::Unreadable, {}, "out of the 32-bit integer range"},
        {R"({"isUnlock":1})", RecordStatus::Unreadable, {}, "\"isUnlock\" holds an integer, not true or false"},
        {R"({"best":null})", RecordStatus::Unreadable, {}, "\"best\" holds null"},
        {R"({"best":1e300})", RecordStatus::Unreadable, {}, "32-bit float range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with values that match no row, so whatever the text does not set must be reset.
        // For {"best":7} the "junk", 9 and true have to give way to defaults, and the same holds
        // when parsing fails.
        Progress out{"junk", 9, true, 9.0f};
        std::string error;
        EXPECT_EQ(StorageUtil::ParseRecord(c.text, out, &error), c.status);
        EXPECT_EQ(out, c.expected);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(StorageUtilTest, UnreadableTextIsKeptAsideOnce) {
    const std::string bad = R"([{"musicId":"s1","starNum":"five"}])";
    // Written below StorageUtil, since to_json would always store starNum as a number and could
    // not produce this text.
    PlayerPrefs::SetString("musicData", bad);
    PlayerPrefs::Save();

    test::LogCapture log;
    // The leftover entry shows that a failed read empties the caller's vector and does not leave
    // old data in it.
    std::vector<Progress> read = {{"stale", 1, true, 1.0f}};
    EXPECT_EQ(StorageUtil::ReadRecord("musicData", read), RecordStatus::Unreadable);
    EXPECT_TRUE(read.empty());
    EXPECT_NE(log.text().find("\"musicData\" is unreadable"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("\"starNum\" holds a string"), std::string::npos) << log.text();

    // The returned key begins with the original key, and the original entry stays where it is:
    // both are read back after Reopen.
    const std::string aside = StorageUtil::KeepUnreadable("musicData", bad, "again");
    EXPECT_TRUE(aside.starts_with("musicData.unreadable-")) << aside;
    Reopen();
    EXPECT_EQ(StorageUtil::GetlocalStorage(aside), bad);
    EXPECT_EQ(StorageUtil::GetlocalStorage("musicData"), bad);
    // The same text read again is not copied a second time, a different one gets its own key.
    EXPECT_EQ(StorageUtil::KeepUnreadable("musicData", bad, "again"), aside);
    // A second bad text under the same key must not overwrite the first copy, so both are read
    // back.
    const std::string other = StorageUtil::KeepUnreadable("musicData", "{", "again");
    EXPECT_NE(other, aside);
    EXPECT_EQ(StorageUtil::GetlocalStorage(aside), bad);
    EXPECT_EQ(StorageUtil::GetlocalStorage(other), "{");
}

TEST_F(StorageUtilTest, RemoveAllStorageDeletesEveryKeyOnDisk) {
    // These two keys are written through PlayerPrefTools, so the removal has to cover the whole
    // store, not just what StorageUtil wrote.
    PlayerPrefTools::SetInt("CORVANE_LANGUAGE_TYPE", 2);
    PlayerPrefTools::SetBool("PLAYER_PREF_LANGUAGE_FOLLOW_SYSTEM", false);
    StorageUtil::SetlocalStorage("userData", Json::object({{"diamondNum", 5}}));

    test::LogCapture log;
    StorageUtil::RemoveAllStorage();
    EXPECT_NE(log.text().find("移除本地数据"), std::string::npos);
    Reopen();
    for (const char* key : {"CORVANE_LANGUAGE_TYPE", "PLAYER_PREF_LANGUAGE_FOLLOW_SYSTEM", "userData"})
        EXPECT_FALSE(StorageUtil::HasKey(key)) << key;
}

}  // namespace
}  // namespace lumo
