#include "app/profile_command.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/cli.h"
#include "engine/storage/player_prefs.h"
#include "persistence/player_pref_tools.h"
#include "persistence/storage_util.h"
#include "persistence/store_fixture.h"
#include "progress/user_data.h"
#include "test_support.h"

namespace lumo::app {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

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
        args.insert(args.begin(), "lumo");
        args.push_back("--data-dir");
        args.push_back(tmp_.path().string());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        const int code = Main(static_cast<int>(argv.size()), argv.data(), out, err);
        return {code, out.str(), err.str()};
    }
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
    EXPECT_EQ(run.out, R"({"userData":)" + Json(UserData{}).dump() + R"(,"musicData":[]})" + "\n");
    EXPECT_TRUE(fs::exists(tmp_ / "prefs.sqlite"));  // --data-dir reached the store

    StoreProgress();
    run = Lumo({"profile", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, R"({"userData":)" + StorageUtil::GetlocalStorage("userData") + R"(,"musicData":)" + kSongs +
                           "}\n");

    run = Lumo({"profile"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("profile (\"userData\"): stored"));
    EXPECT_THAT(run.out, HasSubstr("  diamondNum: 450\n"));
    EXPECT_THAT(run.out, HasSubstr("song progress (\"musicData\"): 2 songs"));
    EXPECT_THAT(run.out, HasSubstr("  m1  stars 3  best 1200  unlocked  played  finished\n"));
    EXPECT_THAT(run.out, HasSubstr("  m2  stars 0  best 0  liked\n"));
}

TEST_F(ProfileTest, UnreadableStoredTextIsReportedAndLeftAlone) {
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

TEST_F(ProfileTest, ResetNeedsYes) {
    StoreProgress();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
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
    ASSERT_EQ(Main(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
    EXPECT_FALSE(fs::exists(data));
}

}  // namespace
}  // namespace lumo::app
