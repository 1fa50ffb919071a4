/*
 * Checks interface scripts at three levels: ParseScript turning text into steps, ScriptRunner
 * playing those steps against a Simulation, and the command line that joins the two. A text that
 * cannot be read throws ScriptError, while a step that does not hold ends its script with result 1
 * and a message giving the file, the line and what was found instead. The runner tests share a
 * fixture whose simulation lives on from one script to the next within a test. The data folder,
 * the player prefs and the language are reached through static calls, so a test that changes them
 * also puts them back.
 */
#include "app/ui_script.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/cli.h"
#include "app/simulation.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "engine/time/time.h"
#include "progress/data_manager.h"
#include "screens/app_launch.h"
#include "test_support.h"

namespace lumo::app {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

TEST(UiScriptParse, StepsAreOneALineWithTheirLineNumbersAndTheRestOfTheLineAsText) {
    const auto steps = ParseScript(
        "# start\n\n  waitfor HomePanel/playBtn  \n"
        "expect-text HomePanel/SongInform/songNameText Paper Moons\n"
        "expect-text HomeBottom/Bottom/homeBtn/text \"  Home \"\n"
        "drag GameController/Game_2D/touchArea -200 0 0.5\nbot none\n"
        "type TestPanel/PassWord/InputField \"code \"\n",
        "s.ui");
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[0].text, "waitfor HomePanel/playBtn");
    // The text argument runs to the end of the line, so "Paper Moons" is one argument although it
    // holds a space.
    EXPECT_EQ(steps[1].args, (std::vector<std::string>{"HomePanel/SongInform/songNameText", "Paper Moons"}));
    EXPECT_EQ(steps[2].args[1], "  Home ") << "quotes keep the spaces";
    EXPECT_EQ(steps[3].verb, "drag");
    // The path, both distances and the optional seconds each become an argument of their own; only
    // a text argument swallows the rest of its line.
    EXPECT_EQ(steps[3].args.size(), 4u);
    EXPECT_EQ(steps[4].line, 7);
    EXPECT_EQ(steps[5].args, (std::vector<std::string>{"TestPanel/PassWord/InputField", "code "}));
}

TEST(UiScriptParse, AStepThatCannotBeReadIsRefusedNamingTheFileTheLineAndWhy) {
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"press HomePanel/playBtn", "unknown step \"press\""},
        {"tap", "write tap PATH"},
        {"tap A B", "write tap PATH"},
        {"wait soon", "\"soon\" is not a number of seconds"},
        {"wait -1", "\"-1\" is not a number of seconds"},
        {"wait nan", "\"nan\" is not a number of seconds"},
        {"waitfor HomePanel 1 2", "write waitfor PATH [TIMEOUT]"},
        {"drag X 10", "write drag PATH DX DY [SECONDS]"},
        {"drag X left 0", "\"left\" is not a distance"},
        {"expect-text HomePanel", "write expect-text PATH TEXT"},
        {"expect-active HomePanel yes", "\"yes\" is neither true nor false"},
        {"key space", "the keys are escape, enter and backspace"},
        {"type HomePanel", "write type PATH TEXT"},
        {"bot clever", "\"clever\" is no bot"},
        {"screenshot", "write screenshot FILE"},
        {"frames", "write frames start|stop"},
        {"frames begin", "\"begin\" is neither start nor stop"},
        {"expect-shown-text MusicPanel", "write expect-shown-text PATH TEXT"},
    };
    for (const auto& c : cases) {
        try {
            ParseScript(std::string("wait 1\n") + c.line + "\n", "bad.ui");
            ADD_FAILURE() << c.line << " was accepted";
        } catch (const ScriptError& e) {
            EXPECT_THAT(e.what(), HasSubstr(std::string("bad.ui:2: \"") + c.line + "\"")) << c.line;
            EXPECT_THAT(e.what(), HasSubstr(c.why)) << c.line;
        }
    }
    // A file that cannot be opened ends in the same exception type as a bad step, so a caller
    // needs one handler for both.
    EXPECT_THROW(ReadScript("/nonexistent/never.ui"), ScriptError);
}

TEST(UiScriptFrames, MedianP99AndWorstAreNearestRanksOfTheFrameTimes) {
    // The input is unsorted on purpose. Nearest rank picks a value that was really measured: of
    // five, the median is the 3rd smallest (3.0) and the 99th percentile is rank 4.95 rounded up,
    // the 5th (5.0).
    const auto f = SummariseFrameTimes({5.0, 1.0, 3.0, 2.0, 4.0});
    EXPECT_EQ(f.count, 5u);
    EXPECT_DOUBLE_EQ(f.totalMs, 15.0);
    EXPECT_DOUBLE_EQ(f.medianMs, 3.0);
    EXPECT_DOUBLE_EQ(f.p99Ms, 5.0) << "with under 100 frames the 99th percentile is the worst";
    EXPECT_DOUBLE_EQ(f.worstMs, 5.0);
    // 200 frames of 16 ms, two slow ones: p99 (the 198th) is still a normal frame, the worst is not.
    std::vector<double> ms(200, 16.0);
    ms[7] = 40.0;
    ms[150] = 90.0;
    const auto g = SummariseFrameTimes(ms);
    EXPECT_DOUBLE_EQ(g.medianMs, 16.0);
    EXPECT_DOUBLE_EQ(g.p99Ms, 16.0);
    EXPECT_DOUBLE_EQ(g.worstMs, 90.0);
    // Only the 40 ms and 90 ms frames are longer than 33 ms.
    EXPECT_EQ(g.over33, 2u);
    // Sorted, 197 frames of 16 ms now come first, so rank 198 is the 30 ms one.
    ms[20] = 30.0;  // three slow frames: the 198th is one of them
    EXPECT_DOUBLE_EQ(SummariseFrameTimes(ms).p99Ms, 30.0);
    // No frames at all is valid input and gives a count of zero.
    EXPECT_EQ(SummariseFrameTimes({}).count, 0u);
}

// A script drives a later launch of the game, headless.
class UiScriptTest : public ::testing::Test {
protected:
    // The folder is redirected before the prefs are closed and the simulation is made, so that
    // what the game loads and saves belongs to this test's temporary folder.
    void SetUp() override {
        engine::DataFolder::SetOverride(data_.path());
        engine::PlayerPrefs::Close();
        sim_ = std::make_unique<Simulation>(Simulation::Options{});
        // With firstGame cleared and saved, the launch lands on the home screen, which the scripts
        // below wait for; a first launch would go straight into a run.
        DataManager::Instance().UserData.firstGame = false;
        DataManager::Instance().SaveUserData();
    }
    // Takes things down in the reverse order: the simulation goes while its prefs and folder are
    // still in place, and the override is lifted last.
    void TearDown() override {
        sim_.reset();
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }
    // Plays one script and returns 0 if its steps held or 1 at the first that did not. Each call
    // makes a new runner on the same simulation, so a script starts on the screen where the last
    // one ended, while its line numbers start at 1 again. With window set, frame times are
    // reported from the wall clock.
    int Run(const std::string& text, bool window = false) {
        // Emptied first, so that out_ holds the output of the latest script only; the checks for
        // absent text rely on this.
        out_.str("");
        ScriptRunner runner(*sim_, "t.ui", out_, window);
        return runner.Run(ParseScript(text, "t.ui"));
    }
    // Declared before sim_ and therefore destroyed after it, so the folder outlasts the
    // simulation.
    storage_test::TempFolder data_;
    std::unique_ptr<Simulation> sim_;
    std::ostringstream out_;
};

TEST_F(UiScriptTest, EveryStepHoldsOnTheWayThroughTheHomeScreen) {
    EXPECT_EQ(Run("waitfor HomePanel/playBtn 30\n"
                  "expect-scene Home\n"
                  "expect-active HomePanel true\n"
                  "expect-active SkinPanel false\n"
                  "expect-text HomeBottom/Bottom/homeBtn Home\n"
                  "tap HomeBottom/Bottom/skinBtn\n"
                  "waitfor SkinPanel/roleNameText 5\n"
                  "expect-text SkinPanel/roleNameText Nova\n"
                  "tap HomeBottom/Bottom/homeBtn\n"
                  "wait 0.5\n"
                  "screenshot nowhere.png\n"),
              0)
        << out_.str();
    // The screenshot counts among the 11: without a window it is reported and skipped, not failed,
    // and the check below makes sure that no file was written.
    EXPECT_THAT(out_.str(), HasSubstr("all 11 steps held"));
    EXPECT_THAT(out_.str(), HasSubstr("no window: no screenshot"));
    EXPECT_FALSE(fs::exists("nowhere.png"));
}

TEST_F(UiScriptTest, AWaitEndsExactlyOnTheVirtualClockWithAPartialLastFrame) {
    ASSERT_EQ(Run("waitfor HomePanel/playBtn 30\n"), 0) << out_.str();
    const struct {
        const char* seconds;
        double length;
        std::int64_t frames;
    } cases[] = {
        {"0.5", 0.5, 30},            // whole frames: just those, as before
        {"1", 1.0, 60},
        {"0.08", 0.08, 5},           // four frames and one of 13.3 ms
        {"0.0033333", 0.0033333, 1},  // less than a frame: one frame that long
        {"0", 0.0, 0},
    };
    for (const auto& c : cases) {
        // The clock and the frame counter run on across the cases, so each case is measured as a
        // difference. At 60 frames a second, 0.08 s is four frames of 16.7 ms (66.7 ms) and a
        // fifth cut to 13.3 ms.
        const double start = engine::Time::unscaledTime();
        const std::int64_t frames = engine::Time::frameCount();
        ASSERT_EQ(Run(std::string("wait ") + c.seconds + "\n"), 0) << out_.str();
        EXPECT_NEAR(engine::Time::unscaledTime() - start, c.length, 1e-9) << "wait " << c.seconds;
        EXPECT_EQ(engine::Time::frameCount() - frames, c.frames) << "wait " << c.seconds;
    }
}

TEST_F(UiScriptTest, ATapOnACoveredButtonHitsTheCoverAndTheFailureNamesIt) {
    EXPECT_EQ(Run("waitfor HomePanel/playBtn 30\n"
                  "tap TopPanel/Canvas/DiamondManager/diamondBg/addVBtn\n"
                  "waitfor AddDiamondPanel/Panel 5\n"
                  "wait 0.5\n"
                  "tap HomePanel/playBtn\n"
                  "expect-scene Game\n"),
              1);
    EXPECT_THAT(out_.str(), HasSubstr("t.ui:5: \"tap HomePanel/playBtn\" did not hold: the tap at"));
    EXPECT_THAT(out_.str(), HasSubstr("hit \"PanelCanvas/Top/AddDiamondPanel/Panel\" instead"));
    EXPECT_THAT(out_.str(), ::testing::Not(HasSubstr("expect-scene"))) << "the script stops at the failure";
}

TEST_F(UiScriptTest, AFailedExpectationSaysWhatWasFoundInstead) {
    const struct {
        const char* step;
        const char* found;
    } cases[] = {
        {"expect-text HomeBottom/Bottom/homeBtn/text Songs", "it reads \"Home\""},
        {"expect-scene Game", "the open scene is \"Home\""},
        {"expect-active HomeBottom/Bottom false", "\"HomeBottom/Bottom\" is active"},
        {"expect-active Nowhere/at/all true", "there is no node at \"Nowhere/at/all\""},
        {"tap Nowhere", "no node at \"Nowhere\""},
        {"tap HomeLaunch", "\"HomeLaunch\" is not an interface element"},
        {"type HomeBottom/Bottom/homeBtn abc", "the tap on \"HomeBottom/Bottom/homeBtn\" gave no text field there the focus"},
        {"key enter", "no text field has the focus"},
        {"waitfor MusicPanel 0.2", "after 0.2 s there is no node at \"MusicPanel\"; the open scene is \"Home\""},
        {"expect-shown-text HomeBottom/Bottom Songs!", "no shown text under \"HomeBottom/Bottom\" reads \"Songs!\" (shown: "},
        {"expect-shown-text Nowhere Home", "no node at \"Nowhere\""},
        {"frames stop", "no \"frames start\" came before"},
    };
    // The cases share this one visit to the home screen, so a step added to the table must leave
    // that screen open for those after it.
    ASSERT_EQ(Run("waitfor HomePanel/playBtn 30\n"), 0) << out_.str();
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.step), 1) << c.step;
        EXPECT_THAT(out_.str(), HasSubstr(std::string("t.ui:1: \"") + c.step + "\" did not hold: " + c.found));
    }
}

// The frame times of a stretch of the script: in a window on the wall clock, headless said to be
// of no use; a shown text found under a list, one that is hidden not.
TEST_F(UiScriptTest, FramesAreRecordedBetweenStartAndStopAndShownTextsAreFound) {
    ASSERT_EQ(Run("waitfor HomePanel/playBtn 30\n"
                  "expect-shown-text HomeBottom/Bottom Home\n"
                  "tap HomeBottom/Bottom/skinBtn\n"
                  "waitfor SkinPanel/roleNameText 5\n"
                  "expect-active HomePanel/SongInform false\n"
                  "frames start\n"
                  "wait 0.5\n"
                  "frames stop\n"),
              0)
        << out_.str();
    EXPECT_THAT(out_.str(), ::testing::ContainsRegex("[0-9]+ frames since line 6, on the virtual clock: no frame times "
                                                     "\\(headless\\)"));
    EXPECT_THAT(out_.str(), ::testing::Not(HasSubstr("median")));

    // A tap is one frame each.
    EXPECT_EQ(Run("frames start\ntap HomeBottom/Bottom/homeBtn\ntap HomeBottom/Bottom/homeBtn\n"
                  "tap HomeBottom/Bottom/homeBtn\nframes stop\n",
                  true),
              0)
        << out_.str();
    // The durations depend on the machine, so only their form is checked; the count of 3 is exact,
    // one frame for each tap.
    EXPECT_THAT(out_.str(), ::testing::ContainsRegex("3 frames since line 1 in [0-9.]+ s \\(wall clock\\): median "
                                                     "[0-9.]+ ms, p99 [0-9.]+ ms, worst [0-9.]+ ms, [0-9]+ over 33 ms; CPU per frame [0-9.]+ ms on "
                                                     "the main thread, [0-9.]+ ms in all threads"));

    // A second start is refused rather than restarting the record, and the message points back to
    // the line of the first.
    EXPECT_EQ(Run("frames start\nframes start\n"), 1);
    EXPECT_THAT(out_.str(), HasSubstr("t.ui:2: \"frames start\" did not hold: frames are recorded already (since line 1)"));
}

// The command line: a script that cannot be read is bad input (2), one whose step fails exits 1
// naming it, and --language switches the interface's texts.
TEST(UiScriptCommand, ExitCodesAndTheLanguageOption) {
    storage_test::TempFolder data;
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // before its path is handed on.
    auto write = [&](const char* name, const std::string& text) {
        const fs::path p = data.path() / name;
        std::ofstream(p) << text;
        return p.string();
    };
    // Runs the command line in this process and joins its two output streams. The argv pointers
    // lead into the strings of args, so args must not change once they are taken. The prefs are
    // closed after each run because the runs share one "store" folder.
    auto run = [&](std::vector<std::string> args, std::string& output) {
        args.insert(args.begin(), "lumo");
        args.insert(args.end(), {"--data-dir", (data.path() / "store").string()});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        const int code = Main(static_cast<int>(argv.size()), argv.data(), out, err);
        output = out.str() + err.str();
        engine::PlayerPrefs::Close();
        return code;
    };
    std::string output;
    // The script is refused for its second line, with exit code 2 and not the 1 of a step that
    // failed while playing.
    EXPECT_EQ(run({"simulate", "--script", write("bad.ui", "wait 1\njump\n")}, output), 2);
    EXPECT_THAT(output, HasSubstr("bad.ui:2: \"jump\": unknown step"));
    EXPECT_EQ(run({"simulate", "--script", write("none.ui", ""), "--song", "demo01"}, output), 2) << output;
    EXPECT_EQ(run({"simulate", "--script", write("x.ui", ""), "--language", "xx"}, output), 2);
    EXPECT_THAT(output, HasSubstr("--language: \"xx\" names no language"));

    // The first launch goes into its run; the tab bar's labels follow the language asked for.
    const std::string german = write("de.ui",
                                     "waitfor GameController/Game_2D/finger 60\n"
                                     "bot none\n"
                                     "wait 3\n"
                                     "expect-active GameController/Game_2D/finger false\n"
                                     "key escape\n"
                                     "waitfor GameSettingPanel/backBord/homeBtn 10\n"
                                     "wait 0.6\n"
                                     "tap GameSettingPanel/backBord/homeBtn\n"
                                     "waitfor HomePanel/playBtn 30\n"
                                     "expect-text HomeBottom/Bottom/musicBtn/text Lieder\n"
                                     "expect-text HomePanel/playBtn Songs\n");
    EXPECT_EQ(run({"simulate", "--script", german, "--language", "de"}, output), 1) << output;
    EXPECT_THAT(output, HasSubstr("de.ui:11: \"expect-text HomePanel/playBtn Songs\" did not hold: it reads \"Spielen\""));
    // Main ran in this process, so the language and the data folder it set are cleared here for
    // the tests that follow.
    AppLaunch::SetLanguage(std::nullopt);
    engine::DataFolder::ClearOverride();
}

}  // namespace
}  // namespace lumo::app
