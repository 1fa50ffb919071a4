#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/simulation.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "music/music_manager.h"
#include "progress/data_manager.h"
#include "shared/game_config.h"

namespace {

// A content server that does not answer: the design tables fall back to the local ones, the
// catalogue keeps trying with a growing wait and says it is offline, and a tool's wait is bounded
// with a message that names the address.
TEST(SimulationOffline, AnUnansweringServerIsReportedAndTheWaitIsBounded) {
    storage_test::TempFolder data;
    engine::DataFolder::SetOverride(data.path());
    engine::PlayerPrefs::Close();
    const std::string header = lumo::GameConfig::Header();
    lumo::GameConfig::SetHeader("file:///nonexistent/lumo-offline/");
    std::vector<bool> told;
    {
        lumo::app::Simulation sim({.timeout = 2.0, .onOffline = [&](bool offline) { told.push_back(offline); }});
        try {
            sim.StartUp();
            ADD_FAILURE() << "start-up finished without a server";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("file:///nonexistent/lumo-offline/Game/Dovrelin/MusicTable/"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(lumo::MusicManager::Instance().offline());
    }
    EXPECT_EQ(told, std::vector<bool>{true});
    lumo::GameConfig::SetHeader(header);
    engine::PlayerPrefs::Close();
    engine::DataFolder::ClearOverride();
}

}  // namespace
