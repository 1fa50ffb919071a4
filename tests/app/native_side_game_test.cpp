#include <filesystem>
#include <fstream>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/bots/bot.h"
#include "app/simulation.h"
#include "engine/random/random.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "panels/panel_manager.h"
#include "platform/native_channel.h"
#include "platform/vantor_sdk.h"
#include "progress/diamond_manager.h"
#include "shared/name_tables.h"
#include "test_support.h"

namespace lumo::app {
namespace {

namespace fs = std::filesystem;

// The whole game over the desktop native side (tools/native_side.py), in a data folder of its own.
class NativeSideGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DataFolder::SetOverride(data_.path());
        engine::PlayerPrefs::Close();
    }
    void TearDown() override {
        sim_.reset();
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }
    Simulation& Start(std::vector<std::string> options) {
        Simulation::Options o;
        o.nativeSide = {"python3", std::string(LUMO_SOURCE_DIR) + "/tools/native_side.py", "--log", log_.string()};
        o.nativeSide.insert(o.nativeSide.end(), options.begin(), options.end());
        sim_ = std::make_unique<Simulation>(o);
        sim_->StartUp();
        return *sim_;
    }
    // The codes the native side was sent, in order.
    std::vector<int> Sent() const {
        std::vector<int> codes;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) {
            const auto j = nlohmann::json::parse(line);
            if (j.contains("send")) codes.push_back(j["send"].get<int>());
        }
        return codes;
    }
    static int Count(const std::vector<int>& codes, int code) {
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    RunResult PlayLazy(const std::string& song, ReviveChoice first) {
        engine::Random::Seed(5);
        sim_->LoadSong(song);
        auto bot = MakeBot("lazy");
        return sim_->Play(*bot, [first](int offer) { return offer == 0 ? first : ReviveChoice::Never; });
    }
    // The diamonds a video on the add-diamonds screen brought.
    int WatchForDiamonds() {
        // The results screen pays what the run won once its count ends.
        for (int i = 0; i < 300; ++i) sim_->Tick();
        const int before = DiamondManager::Instance().DiamondNum;
        DiamondManager::Instance().ShowAddDiamondPanel();
        sim_->Tick();
        engine::Node* panel = sim_->Panel(PanelName::AddDiamondPanel);
        if (!panel) {
            ADD_FAILURE() << "no add-diamonds screen";
            return 0;
        }
        for (int i = 0; i < 40; ++i) sim_->Tick();  // the window pops in
        sim_->Click(panel->Find("Panel/diamondBg/bg2/videoBtn"));
        for (int i = 0; i < 200 && sim_->Panel(PanelName::AddDiamondPanel); ++i) {
            sim_->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return DiamondManager::Instance().DiamondNum - before;
    }

    storage_test::TempFolder data_;
    fs::path log_ = data_.path() / "native.log";
    std::unique_ptr<Simulation> sim_;
};

TEST_F(NativeSideGameTest, AVideoWatchedOnTheNativeSideRevivesTheRunAndPaysForDiamonds) {
    Simulation& sim = Start({});
    ASSERT_TRUE(VantorSdk::Instance().IsEnable()) << "the Dalvo channel over the native side";
    const RunResult r = PlayLazy("demo06", ReviveChoice::Video);
    EXPECT_GE(r.crashes, 2);
    EXPECT_EQ(r.revivals, 1) << "the first offer, taken by video";
    EXPECT_EQ(WatchForDiamonds(), 300);
    EXPECT_EQ(sim.Panel(PanelName::AddDiamondPanel), nullptr) << "closed after the reward";

    const auto sent = Sent();
    EXPECT_EQ(Count(sent, 1), 1) << "one login at start-up";
    EXPECT_EQ(Count(sent, 5), 2) << "two rewarded videos";
    EXPECT_GE(Count(sent, 20), 4) << "the analytics reports";
    EXPECT_GE(Count(sent, 4), 1) << "the results screen's banner";
}

TEST_F(NativeSideGameTest, AFailedVideoGivesNothing) {
    Start({"--video-result", "0"});
    const RunResult r = PlayLazy("demo06", ReviveChoice::Video);
    EXPECT_GE(r.crashes, 1);
    EXPECT_EQ(r.revivals, 0);
    // The game had its focus back after the failed video, so the offer ran out into the results.
    EXPECT_NE(sim_->Panel(PanelName::SettlementPanel), nullptr);
    EXPECT_TRUE(engine::Engine::Instance().focused());
    EXPECT_EQ(WatchForDiamonds(), 0);
    EXPECT_NE(sim_->Panel(PanelName::AddDiamondPanel), nullptr) << "still open: no reward came";
}

TEST_F(NativeSideGameTest, ANativeSideThatEndsMidRunLeavesTheGameRunningWithoutAChannel) {
    // It ends after a few lines: start-up's reports and login, then the run's first ones.
    Start({"--fail", "exit-after:4"});
    const RunResult r = PlayLazy("demo01", ReviveChoice::Video);
    EXPECT_GT(r.songSeconds, 10.0) << "the run went on";
    EXPECT_FALSE(VantorSdk::Instance().IsEnable());
    EXPECT_FALSE(NativeChannel::Instance().bridge());
    // Without a channel a video succeeds at once, as on a desktop without a native side.
    EXPECT_EQ(WatchForDiamonds(), 300);
}

}  // namespace
}  // namespace lumo::app
