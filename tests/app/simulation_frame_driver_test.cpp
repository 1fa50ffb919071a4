/*
 * Drives a Simulation through a frame callback that returns false after a chosen number of frames.
 * Stopping during start-up must surface as a runtime_error, while stopping during play must return
 * an unfinished result. The callback's own counter shows that no further frame is asked for
 * afterwards.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "app/bots/bot.h"
#include "app/simulation.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "progress/data_manager.h"
#include "run/game_controller.h"

namespace {

// A window's loop drives the frames; when it stops (the window closed, a frame limit), loads and
// runs must end instead of waiting on frames that never come.
class FrameDriver : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DataFolder::SetOverride(data_.path());
        engine::PlayerPrefs::Close();
    }
    // The store is closed while its folder still exists; data_ is destroyed only after this.
    void TearDown() override {
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }
    storage_test::TempFolder data_;
};

TEST_F(FrameDriver, StoppingEndsALoadAndARun) {
    struct Case {
        int stopAfterFrames;  // from the driver's first frame
        bool duringLoad;
    };
    // The 600 frames include start-up and song loading, so they must reach into the run but not to
    // its end.
    for (const Case c : {Case{2, true}, Case{600, false}}) {
        SCOPED_TRACE(c.stopAfterFrames);
        lumo::app::Simulation sim({});
        int frames = 0;
        sim.SetFrameDriver([&] {
            sim.engine().Tick(lumo::app::Simulation::kFrameSeconds);
            // With a limit of 2 the first frame returns true and the second false, so the counter
            // ends at exactly 2.
            return ++frames < c.stopAfterFrames;
        });
        if (c.duringLoad) {
            EXPECT_THROW(sim.StartUp(), std::runtime_error);
            EXPECT_TRUE(sim.stopped());
            EXPECT_EQ(frames, c.stopAfterFrames);
            continue;
        }
        sim.StartUp();
        lumo::GameController& gc = sim.LoadSong(sim.FirstUnlockedSong());
        auto bot = lumo::app::MakeBot("perfect");
        const lumo::app::RunResult result = sim.Play(*bot, lumo::app::ReviveChoice::Diamonds);
        EXPECT_TRUE(sim.stopped());
        EXPECT_FALSE(result.finished);
        EXPECT_EQ(frames, c.stopAfterFrames);
        EXPECT_GT(gc.MusicCurrentTime, 0.0f) << "the run had started before the stop";
        sim.Tick();
        EXPECT_EQ(frames, c.stopAfterFrames) << "a frame after the stop";
    }
}

}  // namespace
