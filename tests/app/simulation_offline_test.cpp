#include <chrono>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "app/simulation.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "music/music_manager.h"
#include "progress/data_manager.h"
#include "shared/game_config.h"
#include "test_helpers.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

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
        // The wait is generous: on a loaded machine under the sanitizers the first answers come late.
        lumo::app::Simulation sim({.timeout = 5.0, .onOffline = [&](bool offline) { told.push_back(offline); }});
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

// A server that answers, but not with a table: the messages say what was fetched, from where,
// and what came back (a status, not "does not answer"), and the design tables are called that.
TEST(SimulationOffline, AServerThatAnswersWithoutTablesIsReportedWithItsAnswer) {
    httplib::Server server;
    server.set_keep_alive_max_count(1);
    server.Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });
    for (int i = 0; i < 2000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";

    storage_test::TempFolder data;
    engine::DataFolder::SetOverride(data.path());
    engine::PlayerPrefs::Close();
    const std::string header = lumo::GameConfig::Header();
    lumo::GameConfig::SetHeader(base);
    std::string failure, log;
    {
        lumo::test::LogCapture capture;
        lumo::app::Simulation sim({.timeout = 5.0});  // the 404s must have come back by then
        try {
            sim.StartUp();
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
        log = capture.text();
    }
    const std::string tables = base + "Game/Dovrelin/Config/allInOne_1.json";
    const std::string music = base + "Game/Dovrelin/MusicTable/musicTable_1.json";
    EXPECT_THAT(log, HasSubstr("design tables could not be downloaded from " + tables + ": GET " + tables +
                               " answered HTTP 404; the local tables stay"));
    EXPECT_THAT(log, Not(HasSubstr("chart")));
    EXPECT_THAT(failure, HasSubstr("the music table could not be fetched: GET " + music + " answered HTTP 404"));
    EXPECT_THAT(failure, Not(HasSubstr("does not answer")));

    server.stop();
    thread.join();
    lumo::GameConfig::SetHeader(header);
    engine::PlayerPrefs::Close();
    engine::DataFolder::ClearOverride();
}

}  // namespace
