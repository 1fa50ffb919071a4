/*
 * Checks the reward arithmetic of the results screen by itself, then the whole panel opened over a
 * prepared run. The fixture fills the song catalog and the controller's score and clock; a test
 * adjusts them, makes the diamond counter and calls Results(), which opens the panel on those
 * values. Values therefore have to be set before Results(). Progress is stored as the panel opens,
 * while the diamonds are paid when the count ends or when the panel goes early.
 */
#include "progress/settlement_panel.h"

#include <gtest/gtest.h>

#include "../panels/panel_fixture.h"
#include "progress/song_bar.h"
#include "run/game_controller.h"

namespace lumo {
namespace {

// The star rows change at 20, 40, 60, 80 and 90 percent. The diamond rows fit a full prize of half
// the unlock cost in whole numbers, or 100 where that half is 0, scaled by the score and rounded
// down: cost 301 gives 150, cost 1 gives 100, and 9 of 10 at cost 2 gives 0.9, so 0. A chart worth
// 0 points gives 0 of both, whatever the score.
TEST(SettlementRewardsTest, StarsAndDiamondsForAScore) {
    struct Case {
        int score, allScore, unlockCost, stars, diamonds;
    };
    const Case cases[] = {
        {90, 100, 0, 5, 90},     {89, 100, 0, 4, 89},    {80, 100, 0, 4, 80},   {79, 100, 0, 3, 79},
        {60, 100, 0, 3, 60},     {40, 100, 0, 2, 40},    {39, 100, 0, 1, 39},   {20, 100, 0, 1, 20},
        {19, 100, 0, 0, 19},     {0, 100, 0, 0, 0},      {100, 100, 1, 5, 100}, {100, 100, 300, 5, 150},
        {100, 100, 301, 5, 150}, {70, 100, 0, 3, 70},    {9, 10, 2, 5, 0},      {0, 0, 300, 0, 0},
        {50, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << "/" << c.allScore << " cost " << c.unlockCost);
        EXPECT_EQ(SettlementPanel::StarCount(c.score, c.allScore), c.stars);
        EXPECT_EQ(SettlementPanel::DiamondsWon(c.score, c.allScore, c.unlockCost), c.diamonds);
    }
}

class SettlementPanelTest : public test::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        game = &GameController::Instance();  // bare, made before the counter
        // Songs 1 and 2 are free and unlocked, and song 9 is locked at 300. The finished run is on
        // song 1.
        catalog.Add("1", 0, true, "hard");
        catalog.Add("2", 0, true);
        catalog.Add("9", 300, false);
        GlobalManager::Instance().GameMusicId = "1";
        // 700 of 1000 is 70 percent, which means three stars and 70 diamonds on this free song.
        // The tests that leave the score alone rely on these numbers.
        game->Score = 700;
        game->AllScore = 1000;
        // The clock is set past the song's length on purpose, so that the progress bar has
        // something to cap.
        game->MusicCurrentTime = 30.0f;
        game->MusicDurationTime = 20.0f;
    }
    SettlementPanel& Results() { return Show<SettlementPanel>("SettlementPanel"); }
    engine::Node* Button(SettlementPanel& p, const char* name) { return p.node()->Find(std::string("bottomArea/") + name); }

    GameController* game = nullptr;
};

TEST_F(SettlementPanelTest, StoresProgressAtOnceAndPaysAfterTheCount) {
    DiamondManager& counter = MakeReadyCounter(10);
    // Four stored stars are more than the three this run earns, and the stored 500 is less than
    // its 700, so one value must stay and the other must change.
    catalog.progress["1"].starNum = 4;
    catalog.progress["1"].bestScore = 500;
    SettlementPanel& results = Results();
    // Stored before any button can be pressed: higher stars kept, the better score taken.
    EXPECT_EQ(catalog.progress["1"].starNum, 4);
    EXPECT_EQ(catalog.progress["1"].bestScore, 700);
    EXPECT_FALSE(catalog.progress["1"].isFinish) << "the run was not finished";
    EXPECT_TRUE(results.recordFlag());
    EXPECT_EQ(results.starNum(), 3);
    EXPECT_EQ(TextAt(results.node(), "topArea/songText"), "Song 1");
    EXPECT_EQ(results.node()->Find("topArea/hardImg")->GetComponent<engine::ui::Image>()->sprite, "ui/style_hard");

    // Long enough for the count to finish; the texts and the payment are checked after it.
    StepSeconds(1.1f);
    EXPECT_EQ(TextAt(results.node(), "topArea/scoreText"), "700");
    EXPECT_EQ(TextAt(results.node(), "topArea/diamondText"), "+70");
    // The 10 held before plus the 70 won.
    EXPECT_EQ(counter.DiamondNum, 80);
    EXPECT_FLOAT_EQ(results.node()->Find("topArea/progressBar/bar")->GetComponent<engine::ui::Image>()->fillAmount(), 1.0f)
        << "capped at full when the clock ran past the song";
    int shownStars = 0;
    // The stars lit on screen are those of this run, three, not the four kept in the progress.
    for (auto& star : results.StarTransformsList) shownStars += star->activeSelf() ? 1 : 0;
    EXPECT_EQ(shownStars, 3);
    EXPECT_TRUE(results.node()->Find("topArea/recordText")->activeSelf());
    EXPECT_EQ(StoredBalance(), 80);
}

TEST_F(SettlementPanelTest, LeavingAtOnceStillPaysAndALowerScoreIsNoRecord) {
    DiamondManager& counter = MakeReadyCounter(0);
    // A best score above this run's 700, so neither the record flag nor the stored score may
    // change.
    catalog.progress["1"].bestScore = 900;
    game->GameFinish = true;
    SettlementPanel& results = Results();
    EXPECT_FALSE(results.recordFlag());
    EXPECT_EQ(catalog.progress["1"].bestScore, 900);
    EXPECT_TRUE(catalog.progress["1"].isFinish);
    // Half a second stops partway through the count, so the payment below has to come from closing
    // the panel.
    StepSeconds(0.5f);
    Panels().ClearPanel();  // as leaving for home does
    Step();
    EXPECT_EQ(Panels().GetPanel("SettlementPanel"), nullptr);
    EXPECT_EQ(counter.DiamondNum, 70) << "diamonds won are paid even when the count is cut short";
}

TEST_F(SettlementPanelTest, TheGameEndingWithTheResultsUpStillPaysThem) {
    MakeReadyCounter(0);  // made after the screens' canvas: the old teardown destroyed it first
    game->GameFinish = true;
    Results();
    StepSeconds(0.5f);
    eng().Stop();  // the window closes before the count ends
    // The balance is read back from storage because the counter may no longer be used once the
    // engine has stopped.
    EXPECT_EQ(StoredBalance(), 70) << "paid as the screen went, through the counter and its sound";
}

TEST_F(SettlementPanelTest, ChartWithoutPointsGivesNothing) {
    // Five diamonds to begin with, so a payment of nothing can be told from a balance that was
    // never set.
    DiamondManager& counter = MakeReadyCounter(5);
    game->Score = 0;
    game->AllScore = 0;
    SettlementPanel& results = Results();
    EXPECT_EQ(results.starNum(), 0);
    EXPECT_EQ(results.diamondsWon(), 0);
    StepSeconds(1.1f);
    EXPECT_EQ(counter.DiamondNum, 5);
    EXPECT_EQ(TextAt(results.node(), "topArea/diamondText"), "+0");
}

TEST_F(SettlementPanelTest, NextSongButtonFollowsThePreviewThatPlays) {
    MakeReadyCounter(1000);
    // An unlocked offer and a locked song give two bars: index 0 is song 2 and index 1 is song 9.
    catalog.unlockedOffer = {"2"};
    game->LockMusicId = "9";
    SettlementPanel& results = Results();
    ASSERT_EQ(results.songBars().size(), 2u);
    StepSeconds(0.5f);
    // Previews begin when the test says so, and the button follows the one that is playing. The
    // first belongs to the unlocked bar, so the plain next button shows.
    catalog.StartPreviews();  // the unlocked bar's preview
    EXPECT_TRUE(Button(results, "nextBtn")->activeSelf());
    EXPECT_FALSE(Button(results, "diamondNextBtn")->activeSelf());
    SongBar& locked = *results.songBars()[1].get();
    EXPECT_TRUE(locked.node()->Find("lockImg")->activeSelf());
    EXPECT_EQ(locked.node()->Find("CDImg")->GetComponent<engine::ui::Image>()->texture, catalog.cover)
        << "the song's cover on its record";
    EXPECT_FALSE(locked.node()->Find("startBtn")->activeSelf()) << "the results screen starts and buys";

    // Choosing the locked bar takes effect once its preview starts, hence the second
    // StartPreviews. The button then changes to the one with the price of 300.
    locked.PlayMusic();
    catalog.StartPreviews();
    EXPECT_FALSE(Button(results, "nextBtn")->activeSelf());
    EXPECT_TRUE(Button(results, "diamondNextBtn")->activeSelf());
    EXPECT_EQ(TextAt(results.node(), "bottomArea/diamondNextBtn/diamondText"), "300");
    EXPECT_EQ(results.songBars()[0]->status(), SongBar::MusicStatus::Stop) << "one preview at a time";

    // The counter holds 1000, enough for the 300. One click both unlocks song 9 and makes it the
    // song to load.
    Click(results.node(), "bottomArea/diamondNextBtn");
    StepSeconds(1.1f);
    EXPECT_EQ(catalog.unlocked, (std::vector<std::string>{"9"}));
    EXPECT_EQ(GlobalManager::Instance().GameMusicId, "9");
    EXPECT_NE(Panels().GetPanel("GameLoadPanel"), nullptr) << "the bought song's run is loading";
}

TEST_F(SettlementPanelTest, NothingToRecommendHidesTheNextSong) {
    MakeReadyCounter(0);
    SettlementPanel& results = Results();
    EXPECT_FALSE(Button(results, "nextBtn")->activeSelf());
    EXPECT_TRUE(results.songBars().empty());
    // Called directly because the button is hidden: with no bars there is no song to start, and no
    // loading screen may open.
    results.Next();
    EXPECT_EQ(Panels().GetPanel("GameLoadPanel"), nullptr);

    catalog.unlockedOffer = {"2"};
    // The panel is hidden and a step is run before it is shown again, so the second opening meets
    // the new offer. The earlier reference is not used after this.
    Panels().HidePanel("SettlementPanel");
    Step();
    SettlementPanel& again = Results();
    EXPECT_TRUE(Button(again, "nextBtn")->activeSelf());
    Click(again.node(), "bottomArea/nextBtn");
    EXPECT_EQ(GlobalManager::Instance().GameMusicId, "2");
    EXPECT_NE(Panels().GetPanel("GameLoadPanel"), nullptr);
}

}  // namespace
}  // namespace lumo
