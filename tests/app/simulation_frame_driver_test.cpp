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
#include "shared/run_state.h"

namespace {

// A window's loop drives the frames; when it stops (the window closed, a frame limit), loads and
// runs must end instead of waiting on frames that never come.
class FrameDriver : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DataFolder::SetOverride(data_.path());
        engine::PlayerPrefs::Close();
    }
    void TearDown() override {
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }
    storage_test::TempFolder data_;
};

TEST_F(FrameDriver, StoppingEndsALoadAndARun) {
    // During the load: after the driver's second frame. During the run: at the first frame once
    // the song has played a second (how many frames the load takes depends on the disk, as the
    // song's copy is written before the run is set up).
    for (const bool duringLoad : {true, false}) {
        SCOPED_TRACE(duringLoad ? "during the load" : "during the run");
        lumo::app::Simulation sim({});
        int frames = 0;
        int stoppedAt = -1;
        sim.SetFrameDriver([&] {
            sim.engine().Tick(lumo::app::Simulation::kFrameSeconds);
            ++frames;
            const bool stop = duringLoad ? frames >= 2
                                         : lumo::RunState::HasInstance() && lumo::RunState::Instance().songTime() > 1.0f;
            if (stop) stoppedAt = frames;
            return !stop;
        });
        if (duringLoad) {
            EXPECT_THROW(sim.StartUp(), std::runtime_error);
            EXPECT_TRUE(sim.stopped());
            EXPECT_EQ(frames, 2);
            continue;
        }
        sim.StartUp();
        lumo::GameController& gc = sim.LoadSong(sim.FirstUnlockedSong());
        auto bot = lumo::app::MakeBot("perfect");
        const lumo::app::RunResult result = sim.Play(*bot, lumo::app::ReviveChoice::Diamonds);
        EXPECT_TRUE(sim.stopped());
        EXPECT_FALSE(result.finished);
        EXPECT_EQ(frames, stoppedAt);
        EXPECT_GT(gc.MusicCurrentTime, 0.0f) << "the run had started before the stop";
        sim.Tick();
        EXPECT_EQ(frames, stoppedAt) << "a frame after the stop";
    }
}

}  // namespace
