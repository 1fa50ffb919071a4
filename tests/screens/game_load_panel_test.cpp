/*
 * Drives the loading screen through StartGame and Hide, with a fake resource loader standing in
 * for the real one. The fake only counts its calls and keeps the callbacks it is handed, so a test
 * decides when progress arrives and then steps time to let the bar move. One test follows a whole
 * run, from the reset bar to the reuse of the kept screen; the other asks for a hide while the
 * screen is inactive.
 */
#include "music/start_game.h"
#include "screens/game_load_panel.h"

#include <functional>

#include <gtest/gtest.h>

#include "../panels/panel_fixture.h"

namespace lumo {
namespace {

class GameLoadPanelTest : public test::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The loader is static and its lambda captures this fixture, so TearDown has to clear it
        // before the fixture is gone.
        GameLoadPanel::SetGameResLoader(
            [this](std::function<void(float)> progress, std::function<void(const std::string&)> failed) {
                ++loads;
                report = std::move(progress);
                fail = std::move(failed);
            });
    }
    void TearDown() override {
        GameLoadPanel::SetGameResLoader(nullptr);
        PanelTest::TearDown();
    }
    int loads = 0;
    std::function<void(float)> report;
    std::function<void(const std::string&)> fail;
};

TEST_F(GameLoadPanelTest, StartingARunShowsTheScaledBarAndTheRunFinishesIt) {
    catalog.Add("5", 0, true);
    GlobalManager::Instance().PlayingMusicId = "5";
    GlobalManager::Instance().MusicIsPlaying = true;
    StartGame("5");
    GlobalManager& global = GlobalManager::Instance();
    EXPECT_EQ(global.GameMusicId, "5");
    EXPECT_TRUE(global.PlayingMusicId.empty());
    EXPECT_FALSE(global.MusicIsPlaying);
    EXPECT_EQ(catalog.stops, 1) << "the preview stops";
    EXPECT_TRUE(global.IsGaming);
    ASSERT_TRUE(global.GameLoadPanel);
    GameLoadPanel& screen = *global.GameLoadPanel;
    EXPECT_EQ(Panels().GetCacheMode("GameLoadPanel"), PanelCacheMode::Frequent);
    EXPECT_EQ(screen.node()->parent()->name(), "TopLower");
    EXPECT_EQ(screen.shownText(), "0%");
    EXPECT_GE(screen._randNum, 0.6f);
    EXPECT_LE(screen._randNum, 0.94f);
    ASSERT_EQ(loads, 1);

    // The factor may lie anywhere from 0.6 to 0.94, so it is pinned to make the bar predictable:
    // reported 0.5 times 0.6 gives a fill of 0.3.
    screen._randNum = 0.6f;
    report(0.5f);
    StepSeconds(1.05f);
    EXPECT_NEAR(screen.shownFill(), 0.3f, 1e-4f);
    EXPECT_EQ(screen.shownText(), "30%");

    // Hide does not close at once: 0.55 s later the bar is full and the screen still active, and
    // by 1.1 s it is inactive.
    screen.Hide();
    StepSeconds(0.55f);
    EXPECT_FLOAT_EQ(screen.shownFill(), 1.0f);
    EXPECT_EQ(screen.shownText(), "100%");
    EXPECT_TRUE(screen.node()->activeSelf()) << "held half a second at full";
    StepSeconds(0.55f);
    EXPECT_FALSE(screen.node()->activeSelf());
    EXPECT_EQ(Panels().GetPanel("GameLoadPanel"), screen.node()) << "kept for the next run";

    StartGame("5");
    EXPECT_EQ(global.GameLoadPanel.get(), &screen) << "reused";
    EXPECT_EQ(screen.shownText(), "0%");
    EXPECT_EQ(loads, 2);
}

// A run set up again without the loading screen (a retry) still asks it to hide; that must not
// leave a hide waiting that cuts the screen's next showing short.
TEST_F(GameLoadPanelTest, AHideAskedWhileNotShowingLeavesNothingForTheNextShowing) {
    catalog.Add("5", 0, true);
    StartGame("5");
    GameLoadPanel& screen = *GlobalManager::Instance().GameLoadPanel;
    screen.Hide();
    StepSeconds(1.2f);
    ASSERT_FALSE(screen.node()->activeSelf());

    screen.Hide();
    StepSeconds(1.2f);
    StartGame("5");
    ASSERT_TRUE(screen.node()->activeSelf());
    // Longer than the 1.1 s within which a hide completes, so a leftover one would have closed the
    // screen by now.
    StepSeconds(1.5f);
    EXPECT_TRUE(screen.node()->activeSelf()) << "still loading: nothing has asked it to hide";
    EXPECT_EQ(screen.Actions().PendingCount(), 0u);
}

}  // namespace
}  // namespace lumo
