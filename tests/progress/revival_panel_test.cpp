/*
 * Plays the revival offer to each of its endings: the countdown runs out, the player gives up,
 * diamonds are paid, or a video is watched. The outcome is read from which panels are open and
 * from the run controller's gameRevivalFlag, which is true after a revival. Paying and the shop
 * both hold the countdown, so several tests stop close to a tick to show that it really stands
 * still. Each test makes its diamond counter before the offer.
 */
#include "progress/revival_panel.h"

#include <gtest/gtest.h>

#include "../panels/panel_fixture.h"
#include "run/game_controller.h"

namespace lumo {
namespace {

class RevivalPanelTest : public test::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // A bare run controller (made before the counter, so it sets nothing up) takes the calls.
        game = &GameController::Instance();
        catalog.Add("1", 0, true);
        // The id just added to the catalog, so a lookup by GameMusicId finds an entry.
        GlobalManager::Instance().GameMusicId = "1";
    }
    RevivalPanel& Offer() { return Show<RevivalPanel>("RevivalPanel"); }
    // Asks the panel stack by name, because a RevivalPanel reference may no longer be used once
    // the offer has closed.
    bool OfferOpen() const { return Panels().GetPanel("RevivalPanel") != nullptr; }
    bool ResultsOpen() const { return Panels().GetPanel("SettlementPanel") != nullptr; }
    std::string Shown(RevivalPanel& p) { return TextAt(p.node(), "cuntNumText"); }

    GameController* game = nullptr;
};

TEST_F(RevivalPanelTest, CountsDownFromTenAndGivesUpWhenZeroIsShown) {
    MakeReadyCounter(0);
    RevivalPanel& offer = Offer();
    // A one-second wait of fixed steps takes 51 steps of 0.02 (the float sum of 50 falls short).
    EXPECT_EQ(Shown(offer), "10");
    StepSeconds(1.05f);
    EXPECT_EQ(Shown(offer), "9");
    // At 51 frames a tick, the ninth falls near frame 459 and the tenth near 510. This stops at
    // about 463, with 1 on show, and the last second below passes 510.
    StepSeconds(8.2f);
    EXPECT_EQ(Shown(offer), "1");
    EXPECT_TRUE(OfferOpen());
    EXPECT_FALSE(ResultsOpen());
    StepSeconds(1.0f);
    EXPECT_FALSE(OfferOpen()) << "given up at the tick that shows 0";
    EXPECT_TRUE(ResultsOpen());
    EXPECT_FALSE(game->gameRevivalFlag());
}

TEST_F(RevivalPanelTest, DiamondsReviveAfterTheFlightAndTheCountdownHoldsMeanwhile) {
    for (int balance : {200, 450}) {
        SCOPED_TRACE(balance);
        DiamondManager& counter = MakeReadyCounter(balance);
        RevivalPanel& offer = Offer();
        // About frame 475, so the tenth tick is some 35 frames away. The 0.9 s after the tap are
        // 45 frames and would pass it if the countdown did not wait.
        StepSeconds(9.5f);
        ASSERT_EQ(Shown(offer), "1");
        Click(offer.node(), "coinBtn");
        EXPECT_EQ(counter.DiamondNum, balance - RevivalPanel::kRevivalPrice);
        EXPECT_TRUE(offer.RevivalUnderWay());
        StepSeconds(0.9f);
        EXPECT_TRUE(OfferOpen()) << "the revival comes 1 s after the tap, and the countdown waits for it";
        EXPECT_EQ(Shown(offer), "1");
        StepSeconds(0.2f);
        EXPECT_FALSE(OfferOpen());
        EXPECT_FALSE(ResultsOpen()) << "a paid revival is never given up as well";
        EXPECT_TRUE(game->gameRevivalFlag());
        EXPECT_EQ(StoredBalance(), balance - RevivalPanel::kRevivalPrice);
        // The next pass makes its own counter, so this one has to be gone first.
        engine::Destroy(counter.node());
        Step();
    }
}

TEST_F(RevivalPanelTest, TooFewDiamondsOpenTheShopAndFreezeTheNumber) {
    DiamondManager& counter = MakeReadyCounter(150);
    RevivalPanel& offer = Offer();
    StepSeconds(3.1f);
    ASSERT_EQ(Shown(offer), "7");
    Click(offer.node(), "coinBtn");
    EXPECT_EQ(counter.DiamondNum, 150) << "nothing spent";
    engine::Node* shop = Panels().GetPanel("AddDiamondPanel");
    ASSERT_NE(shop, nullptr);
    // Long enough for several ticks if the number were not frozen.
    StepSeconds(5.0f);
    EXPECT_EQ(Shown(offer), "7") << "frozen while the shop is open";
    EXPECT_TRUE(OfferOpen());

    Click(shop, "Panel/closeBtn");
    // The countdown goes on as the shop starts to close, from the number it stopped at.
    int steps = 0;
    // The limit of 200 ends the loop if the countdown never resumes; the check below then fails
    // instead of the test hanging.
    for (; steps < 200 && Shown(offer) == "7"; ++steps) Step();
    EXPECT_EQ(Shown(offer), "6") << "resumed from the number shown";
    EXPECT_LE(steps, 51) << "at the first tick after the close began";
    StepSeconds(0.32f);  // the shop's close animation is over by now
    EXPECT_EQ(Panels().GetPanel("AddDiamondPanel"), nullptr);
    // Six ticks remain from 6 to 0: 6 x 51 = 306 frames, about 6.1 s.
    StepSeconds(6.5f);
    EXPECT_FALSE(OfferOpen());
    EXPECT_TRUE(ResultsOpen());
    EXPECT_FALSE(game->gameRevivalFlag());
}

TEST_F(RevivalPanelTest, AVideoRevivesAndEveryFallOffersAFreshCountdown) {
    MakeReadyCounter(0);
    RevivalPanel& first = Offer();
    // Three ticks have passed by now, so the 10 expected of the second offer shows that nothing
    // carries over from the first.
    StepSeconds(4.0f);
    Click(first.node(), "videoBtn");
    Step();
    EXPECT_FALSE(OfferOpen());
    EXPECT_TRUE(game->gameRevivalFlag());
    EXPECT_FALSE(ResultsOpen());

    RevivalPanel& second = Offer();
    EXPECT_EQ(Shown(second), "10");
    Click(second.node(), "giveUpBtn");
    Step();
    EXPECT_FALSE(OfferOpen());
    EXPECT_TRUE(ResultsOpen());
}

}  // namespace
}  // namespace lumo
