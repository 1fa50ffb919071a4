/*
 * Runs the command line's Main inside the test process and checks what it prints, which exit code
 * it returns and what it leaves on disk. Most tests put preferences in the store, save and reopen
 * it, run the command through the fixture, then compare the captured text with the stored text
 * read back. Exit code 0 covers a missing, unreadable or damaged store as well, which is reported
 * in the output, while refused option combinations give 2. The preference store and the data
 * folder override are shared by the whole process, so a test that sends Main to another folder has
 * to restore its own before storing anything.
 */
#include "app/profile_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/cli.h"
#include "engine/storage/disk_limits.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "music/music_manager.h"
#include "persistence/player_pref_tools.h"
#include "persistence/storage_util.h"
#include "persistence/store_fixture.h"
#include "progress/user_data.h"
#include "test_support.h"

namespace lumo::app {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Compared byte for byte with the --json output, so the key order and the absence of spaces
// matter. The two songs differ in their flags so that the text listing can be checked for both.
const std::string kSongs =
    R"([{"musicId":"m1","starNum":3,"bestScore":1200,"isUnlock":true,"isPlayed":true,"isFinish":true,)"
    R"("isLike":false,"isRecommend":false,"showNew":false},{"musicId":"m2","starNum":0,"bestScore":0,)"
    R"("isUnlock":false,"isPlayed":false,"isFinish":false,"isLike":true,"isRecommend":false,"showNew":false}])";

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

class ProfileTest : public test::StoreTest {
protected:
    // Runs lumo against this test's data folder (after the given arguments).
    Outcome Lumo(std::vector<std::string> args) {
        // Main gets a full argument vector, so the program name has to come first.
        args.insert(args.begin(), "lumo");
        args.push_back("--data-dir");
        args.push_back(tmp_.path().string());
        // The pointers refer into the strings of args, so they are collected only after the last
        // insertion; growing the vector later could move the strings and leave them dangling.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        const int code = Main(static_cast<int>(argv.size()), argv.data(), out, err);
        return {code, out.str(), err.str()};
    }
    // Stores a profile, two songs and one setting outside both, so the reset test can tell a full
    // wipe from one that clears only the progress.
    void StoreProgress() {
        UserData profile;
        profile.userId = "1700000000_7";
        profile.diamondNum = 450;
        StorageUtil::SetlocalStorage("userData", profile);
        engine::PlayerPrefs::SetString("musicData", kSongs);
        PlayerPrefTools::SetInt("CORVANE_LANGUAGE_TYPE", 1);
        PlayerPrefTools::Save();
        Reopen();
    }
};

TEST_F(ProfileTest, JsonIsOneObjectWithTheProfileAndTheSongProgress) {
    Outcome run = Lumo({"profile", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The expected text is built from a default UserData, so it follows any change to the
    // defaults.
    EXPECT_EQ(run.out, R"({"userData":)" + Json(UserData{}).dump() + R"(,"musicData":[]})" + "\n");
    EXPECT_FALSE(fs::exists(tmp_ / "prefs.sqlite")) << "a read-only command makes no store";
    run = Lumo({"profile"});
    EXPECT_THAT(run.out, HasSubstr("store: " + (tmp_ / "prefs.sqlite").string() + " (none yet"))
        << "--data-dir reached the store";

    StoreProgress();
    run = Lumo({"profile", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The stored profile text is expected back unchanged, which also fixes how the command
    // serialises it.
    EXPECT_EQ(run.out, R"({"userData":)" + StorageUtil::GetlocalStorage("userData") + R"(,"musicData":)" + kSongs +
                           "}\n");

    run = Lumo({"profile"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("profile (\"userData\"): stored"));
    EXPECT_THAT(run.out, HasSubstr("  diamondNum: 450\n"));
    EXPECT_THAT(run.out, HasSubstr("song progress (\"musicData\"): 2 songs"));
    EXPECT_THAT(run.out, HasSubstr("  m1  stars 3  best 1200  unlocked  played  finished\n"));
    // Only flags that are true are named: m2 has isUnlock false and isLike true, so its line ends
    // in "liked" and says nothing about being locked.
    EXPECT_THAT(run.out, HasSubstr("  m2  stars 0  best 0  liked\n"));
}

TEST_F(ProfileTest, UnreadableStoredTextIsReportedAndLeftAlone) {
    // Written as raw text because a UserData could not carry a string in diamondNum. Both values
    // are valid JSON of the wrong shape, so this exercises the type checks and not the JSON
    // parser.
    engine::PlayerPrefs::SetString("userData", R"({"diamondNum":"lots"})");
    engine::PlayerPrefs::SetString("musicData", R"({"musicId":"m1"})");
    engine::PlayerPrefs::Save();
    Reopen();
    const Outcome run = Lumo({"profile", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, R"({"userData":)" + Json(UserData{}).dump() + R"(,"musicData":[]})" + "\n");
    EXPECT_THAT(run.err, HasSubstr("stored \"userData\" is unreadable (\"diamondNum\" holds a string"));
    EXPECT_THAT(run.err, HasSubstr("stored \"musicData\" is unreadable (holds an object, not an array)"));
    EXPECT_EQ(StorageUtil::GetlocalStorage("userData"), R"({"diamondNum":"lots"})");
}

// The game and `profile` read the stored progress through one reader: what one finds unreadable
// the other does too, for the same reason, and what one loads the other shows.
TEST_F(ProfileTest, ShowsStoredProgressExactlyAsTheGameReadsIt) {
    struct Case {
        std::string stored;
        std::string shown;   // the "musicData" of --json
        std::string reason;  // on stderr when unreadable
    } cases[] = {
        {R"([{"musicId":"demo01","bestScore":2190},{"musicId":5}])", "[]", "song 1: \"musicId\" holds an integer, not a string"},
        {R"([{"musicId":"m1","starNum":"3"}])", "[]", "song 0: \"starNum\" holds a string, not an integer"},
        {R"([{"musicId":"m1"},7])", "[]", "song 1: a song's progress holds an integer, not an object"},
        {R"({"musicId":"m1"})", "[]", "holds an object, not an array"},
        {R"([{"musicId":"m1","bestScore":12,"unknown":true}])",
         R"([{"musicId":"m1","starNum":0,"bestScore":12,"isUnlock":false,"isPlayed":false,"isFinish":false,"isLike":false,"isRecommend":false,"showNew":false}])",
         ""},
    };
    // One bad song empties the whole list: in the first case demo01 is well formed, yet song 1 has
    // a numeric musicId and the result is []. Songs are counted from 0 in the reasons.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        engine::PlayerPrefs::SetString("musicData", c.stored);
        engine::PlayerPrefs::Save();
        Reopen();
        const Outcome run = Lumo({"profile", "--json"});
        ASSERT_EQ(run.code, 0) << run.err;
        // Compared as text, so filled-in defaults count too: the last case stores only musicId and
        // bestScore 12, and comes back with the seven other fields at their defaults and "unknown"
        // dropped.
        EXPECT_EQ(Json::parse(run.out)["musicData"].dump(), c.shown);

        MusicDataList game;
        std::string why;
        // Parses the same text directly, giving the status and reason that the command's output is
        // held against; on success the reason must stay empty.
        const RecordStatus status = StorageUtil::ParseRecord(c.stored, game, &why);
        EXPECT_EQ(status, c.reason.empty() ? RecordStatus::Loaded : RecordStatus::Unreadable);
        EXPECT_EQ(why, c.reason);
        if (c.reason.empty()) {
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(Json(game).dump(), c.shown);
        } else {
            EXPECT_THAT(run.err, HasSubstr("stored \"musicData\" is unreadable (" + c.reason + ")"));
        }
        EXPECT_EQ(StorageUtil::GetlocalStorage("musicData"), c.stored) << "left as it was";
    }
}

// Reading the profile changes nothing on disk: not a missing folder, not a store it may not
// write (shown as stored, as a player's progress), not a damaged one the game would move aside.
TEST_F(ProfileTest, ReadingMakesAndMovesNothing) {
    const fs::path deep = tmp_ / "nonexistent" / "deeper" / "x";
    std::vector<std::string> args = {"lumo", "profile", "--data-dir", deep.string()};
    // Main is called directly here because the fixture's helper would append a second --data-dir.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    ASSERT_EQ(Main(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("none yet"));
    EXPECT_FALSE(fs::exists(tmp_ / "nonexistent"));
    engine::DataFolder::SetOverride(tmp_.path());  // back to this test's folder

    StoreProgress();
    engine::PlayerPrefs::Close();
    const fs::path store = tmp_ / "prefs.sqlite";
    const std::string stored = storage_test::ReadAll(store);
    // In this style the child process starts the test binary anew and runs this test from its
    // beginning up to the death statement, so the setup above must be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child is separate so that the loss of privileges stays out of the remaining test; mode
    // 0444 alone would not stop root from writing. Failed expectations in a child would not reach
    // the parent, so problems are gathered in a string, printed to stderr and turned into exit
    // code 1. The parent accepts only exit code 0 with empty stderr.
    EXPECT_EXIT(
        {
            storage_test::BecomeUnprivileged(tmp_.path());
            ::chmod(store.c_str(), 0444);
            const Outcome run = Lumo({"profile", "--json"});
            std::string failure;
            if (run.code != 0) failure += "exit " + std::to_string(run.code) + ": " + run.err;
            if (Json::parse(run.out)["userData"]["diamondNum"] != 450) failure += "not the stored profile; ";
            if (storage_test::ReadAll(store) != stored) failure += "store changed; ";
            for (const auto& entry : fs::directory_iterator(tmp_.path()))
                if (entry.path().filename() != "prefs.sqlite") failure += "made " + entry.path().string() + "; ";
            std::fputs(failure.c_str(), stderr);
            std::exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");

    // 8192 bytes of 'x' have no SQLite header, so the file exists but cannot be opened as a
    // database.
    storage_test::WriteRaw(store, std::string(8192, 'x'));
    const Outcome run = Lumo({"profile"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("preference store '" + store.string() + "' is unusable"));
    EXPECT_THAT(run.err, HasSubstr("the game would move it aside"));
    EXPECT_THAT(run.out, HasSubstr("none stored, the defaults"));
    EXPECT_EQ(storage_test::ReadAll(store), std::string(8192, 'x'));
    // A copy moved aside would show up here as a second file name.
    for (const auto& entry : fs::directory_iterator(tmp_.path())) EXPECT_EQ(entry.path().filename(), "prefs.sqlite");
}

TEST_F(ProfileTest, ResetNeedsYes) {
    StoreProgress();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Stored progress is set up once for the three cases, since a refused command must remove
    // nothing: reset without confirmation, confirmation without reset, and reset combined with
    // --json.
    for (const Case& c : std::vector<Case>{{{"profile", "--reset"}, "add --yes"},
                                           {{"profile", "--yes"}, "--reset"},
                                           {{"profile", "--reset", "--yes", "--json"}, "--json"}}) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome run = Lumo(c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_THAT(run.err, HasSubstr(c.err));
        EXPECT_TRUE(StorageUtil::HasKey("userData"));
    }

    const Outcome run = Lumo({"profile", "--reset", "--yes"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("removed every stored preference"));
    Reopen();
    for (const char* key : {"userData", "musicData", "CORVANE_LANGUAGE_TYPE"})
        EXPECT_FALSE(StorageUtil::HasKey(key)) << key;
}

TEST_F(ProfileTest, InspectNeverMakesTheStore) {
    const fs::path data = tmp_ / "fresh";
    std::string chart = std::string(LUMO_FIXTURES) + "/charts/valid.json";
    std::vector<std::string> args = {"lumo", "inspect", chart, "--data-dir", data.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    // The success code matters as much as the missing folder: a command that failed early would
    // not have made the folder either.
    ASSERT_EQ(Main(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
    EXPECT_FALSE(fs::exists(data));
}

}  // namespace
}  // namespace lumo::app
