#include <chrono>
#include <filesystem>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/bots/bot.h"
#include "app/content_server.h"
#include "app/simulation.h"
#include "engine/net/web_client.h"
#include "engine/random/random.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/disk_limits.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "music/download_manager.h"
#include "music/music_manager.h"
#include "persistence/storage_util.h"
#include "progress/data_manager.h"
#include "shared/game_config.h"
#include "test_helpers.h"
#include "test_support.h"

namespace lumo::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Each test plays in a data folder of its own, and puts the content address and the services
// back as it found them.
class SimulationStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        header_ = GameConfig::Header();
        engine::DataFolder::SetOverride(data_.path());
        engine::PlayerPrefs::Close();
    }
    void TearDown() override {
        GameConfig::SetHeader(header_);
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }
    static RunResult PlayPerfectly(Simulation& sim, const std::string& song) {
        engine::Random::Seed(3);
        sim.LoadSong(song);
        auto bot = MakeBot("perfect");
        return sim.Play(*bot, ReviveChoice::Never);
    }

    // Lets the requests still on their way (the results screen's covers, the background fetch of
    // the table) finish, so none is cut off when the simulation goes.
    static void Settle(Simulation& sim) {
        for (int i = 0; i < 2000 && engine::WebClient::Instance().pendingCount() > 0; ++i) {
            sim.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sim.Tick();
    }

    storage_test::TempFolder data_;
    std::string header_;
};

// A disk that refuses every write: the run still starts and is played to its results, the player
// is told with a tip, and the store keeps its last whole save until the disk takes one again.
TEST_F(SimulationStoreTest, AFullDiskDoesNotStopTheRun) {
    Simulation sim({.timeout = 20.0});
    sim.StartUp();
    const std::string before = storage_test::ReadAll(data_.path() / "prefs.sqlite");
    RunResult result;
    {
        test::LogCapture log;
        storage_test::FileSizeLimit full(0);
        result = PlayPerfectly(sim, "demo01");
        DownloadManager::Instance().WaitForLocalCopies();
        EXPECT_THAT(log.text(), HasSubstr("[error] progress not saved: cannot save preferences to"));
        EXPECT_THAT(log.text(), HasSubstr("tip: Your progress could not be saved."));
        EXPECT_TRUE(StorageUtil::SaveFailing());
    }
    EXPECT_TRUE(result.finished);
    EXPECT_GT(result.tilesMet, 0);
    EXPECT_EQ(storage_test::ReadAll(data_.path() / "prefs.sqlite"), before) << "the last whole save, untouched";

    EXPECT_TRUE(StorageUtil::Flush());
    engine::PlayerPrefs::Close();
    MusicDataList stored;
    ASSERT_EQ(StorageUtil::ReadRecord(MusicManager::kMusicDataKey, stored), RecordStatus::Loaded);
    bool found = false;
    for (const MusicData& record : stored.records)
        if (record.musicId == "demo01") {
            found = true;
            EXPECT_TRUE(record.isFinish);
            EXPECT_EQ(record.bestScore, result.score);
        }
    EXPECT_TRUE(found) << "the run's progress reached the disk with the first save it took";
}

// With the content server gone, a song played before still plays: the design tables, the music
// table and its chart come from the copies kept when they last arrived, its audio from its copy.
// The player hears that the game is offline; a song never loaded says what it misses.
TEST_F(SimulationStoreTest, ASongPlayedBeforePlaysWithTheServerGone) {
    RunResult online;
    std::string unplayed;
    {
        ContentServer server(fs::path(LUMO_SOURCE_DIR) / "content", [](const std::string&) {});
        server.Start();
        GameConfig::SetHeader(server.BaseUrl());
        Simulation sim({.timeout = 20.0});
        sim.StartUp();
        EXPECT_FALSE(MusicManager::Instance().offline());
        online = PlayPerfectly(sim, "demo01");
        Settle(sim);
        for (const auto& row : *MusicManager::Instance().DownloadMusicTable())
            if (!fs::exists(DownloadManager::ChartCopyPath(row->musicId))) unplayed = row->musicId;
        server.Stop();
    }
    ASSERT_TRUE(online.finished);
    ASSERT_FALSE(unplayed.empty());
    for (const char* name : {"musicTable", "allInOne"}) EXPECT_TRUE(fs::exists(DownloadManager::TableCopyPath(name))) << name;
    EXPECT_TRUE(fs::exists(DownloadManager::ChartCopyPath("demo01")));

    engine::PlayerPrefs::Close();
    std::vector<bool> told;
    test::LogCapture log;
    Simulation sim({.timeout = 20.0, .onOffline = [&](bool offline) { told.push_back(offline); }});
    sim.StartUp();
    EXPECT_TRUE(MusicManager::Instance().offline());
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_THAT(log.text(), HasSubstr("tip: Offline: the content server does not answer."));

    const RunResult offline = PlayPerfectly(sim, "demo01");
    EXPECT_TRUE(offline.finished);
    EXPECT_EQ(offline.score, online.score);
    EXPECT_EQ(offline.tilesMet, online.tilesMet);
    EXPECT_THAT(log.text(), HasSubstr("using the copy kept in " + DownloadManager::ChartCopyPath("demo01").string()));

    try {
        sim.LoadSong(unplayed);
        ADD_FAILURE() << unplayed << " loaded with nothing of it kept";
    } catch (const SimulationInputError& e) {
        EXPECT_THAT(e.what(), HasSubstr("could not be downloaded from"));
    }
    Settle(sim);
}

}  // namespace
}  // namespace lumo::app
