/*
 * Checks that the diamond balance changes and is saved at once, while what the player sees catches
 * up over the next second or so. Awarded icons are thrown out and fly to the counter icon; icons
 * for a purchase fly to the target passed in, with touch blocked until the callback runs. Icons
 * that have landed go back to a pool, where their end positions can be read. Time passes only
 * through stepped frames of 0.02 s, so the frame counts in the tests decide which stage is looked
 * at.
 */
#include "progress/diamond_manager.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "economy_fixture.h"
#include "framework/core/mono_pool.h"
#include "test_helpers.h"

namespace lumo {
namespace {

using engine::ui::EventSystem;

class DiamondManagerTest : public test::EconomyTest {
protected:
    // Every icon back in the pool stands where its flight ended (in canvas space).
    static void ExpectIconsAt(DiamondManager& m, glm::vec2 at) {
        // Icons in flight are children of the manager's node; those that have landed are children
        // of the pool's node.
        engine::Node* pool = m.DiamondPool()->node();
        // With an empty pool the loop below would check nothing and pass.
        ASSERT_GT(pool->childCount(), 0u);
        for (std::size_t i = 0; i < pool->childCount(); ++i) {
            const glm::vec2 p = pool->child(i)->GetComponent<engine::ui::RectTransform>()->frame().origin;
            EXPECT_NEAR(p.x, at.x, 1e-3f);
            EXPECT_NEAR(p.y, at.y, 1e-3f);
        }
    }
};

TEST_F(DiamondManagerTest, ReadsTheProfileHalfASecondAfterCreationWithTheCounterHidden) {
    StoreBalance(120);
    DiamondManager& m = MakeCounter();
    EXPECT_TRUE(DiamondManager::HasInstance());
    EXPECT_EQ(&DiamondManager::Instance(), &m);
    EXPECT_FALSE(m.node()->Find("diamondBg")->activeSelf());
    EXPECT_FALSE(m.node()->Find("diamondBg/diamond")->activeSelf());

    // 24 frames make 0.48 s, just short of the delay; the 25th reaches 0.5 s.
    Step(24);
    // hasInit tells a balance not read yet from a stored balance of 0.
    EXPECT_FALSE(m.hasInit);
    EXPECT_EQ(m.DiamondNum, 0);
    Step(1);
    EXPECT_TRUE(m.hasInit);
    EXPECT_EQ(m.DiamondNum, 120);
    EXPECT_EQ(CounterText(m).text, "120");
    ASSERT_NE(m.DiamondPool(), nullptr);
    EXPECT_EQ(m.DiamondPool()->node()->name(), "MonoPool");

    m.SetDiamondBgActive(true);
    EXPECT_TRUE(m.node()->Find("diamondBg/diamond")->activeInHierarchy());

    // The plus button opens the add-diamonds screen.
    test::LogCapture log;
    m.node()->Find("diamondBg/addVBtn")->GetComponent<engine::ui::Button>()->onClick.Invoke();
    // The whole file is compared, so the click must have written exactly one event line.
    std::ifstream analytics(engine::DataFolder::Get() / "analytics.jsonl");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(analytics), {}),
              R"({"eventName":"NormalClick","data":{"Home_AddDiamond":1}})" "\n");
    EXPECT_NE(log.text().find("show panel AddDiamondPanel at Top (Normal)"), std::string::npos) << log.text();
}

TEST_F(DiamondManagerTest, AChangeBeforeTheDelayedReadKeepsTheStoredBalance) {
    StoreBalance(1000);
    DiamondManager& m = MakeCounter();
    // Comes before the 0.5 s read, so the award must fetch the stored 1000 first. Adding to the
    // unread 0 would save 10 over the player's balance.
    m.AddDiamond(10);
    EXPECT_EQ(m.DiamondNum, 1010);
    Step(30);  // the delayed read does not run again
    EXPECT_EQ(m.DiamondNum, 1010);
    EXPECT_EQ(StoredBalance(), 1010);
}

TEST_F(DiamondManagerTest, AwardRaisesAndSavesTheBalanceAndFliesOneIconPerTen) {
    // A tenth of the amount, rounded up: 11 gives 2 icons and 45 gives 5.
    const struct {
        int num;
        std::size_t icons;
    } cases[] = {{0, 0}, {1, 1}, {10, 1}, {11, 2}, {45, 5}, {300, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.num);
        // Gives each case a fresh engine and profile. Down before up keeps the calls paired with
        // the SetUp before the test body and the TearDown after it.
        TearDown();
        SetUp();
        DiamondManager& m = MakeReadyCounter(100);
        m.AddDiamond(c.num);
        EXPECT_EQ(m.DiamondNum, 100 + c.num);
        EXPECT_EQ(m.FlyingIconCount(), c.icons);
        for (std::size_t i = 0; i < m.node()->childCount(); ++i) {
            engine::Node* icon = m.node()->child(i);
            // Icons are siblings of the counter's background, so hiding that does not hide them.
            if (icon->name() == "diamondBg") continue;
            EXPECT_TRUE(icon->activeSelf()) << "icons show although the counter is hidden";
            EXPECT_EQ(icon->localScale(), glm::vec3(1.0f));
        }
        EXPECT_EQ(StoredBalance(), 100 + c.num);
    }
}

TEST_F(DiamondManagerTest, AwardCountsTheShownNumberAfterTheIconsAndGivesThemBack) {
    DiamondManager& m = MakeReadyCounter(100);
    engine::Node* counterIcon = m.node()->Find("diamondBg/diamond");
    m.AddDiamond(45);

    StepSeconds(0.5f);  // spread done: the icons stand where they were thrown
    for (std::size_t i = 0; i < m.node()->childCount(); ++i) {
        engine::Node* icon = m.node()->child(i);
        if (icon->name() == "diamondBg") continue;
        const glm::vec2 at = icon->GetComponent<engine::ui::RectTransform>()->anchoredPosition;
        // The ranges are half open: -400 can occur, 400 cannot.
        EXPECT_TRUE(at.x >= -400 && at.x < 400 && at.y >= -400 && at.y < 400) << at.x << "," << at.y;
    }
    StepSeconds(0.58f);  // 1.08 s: the number waits
    EXPECT_EQ(CounterText(m).text, "100");
    // Now at 1.14 s, between the number's start after 1.08 s and its end by 1.20 s, so it must lie
    // strictly between 100 and 145.
    StepSeconds(0.06f);
    const int midway = std::stoi(CounterText(m).text);
    EXPECT_GT(midway, 100);
    EXPECT_LT(midway, 145);
    StepSeconds(0.06f);
    EXPECT_EQ(CounterText(m).text, "145");

    // The flights take 0.48 s to 0.8 s after the spread; each landing pulses the counter icon.
    float largest = 0.0f;
    // Seven frames lead from 1.20 s to 1.34 s, past the last landing. The largest scale is kept
    // because a pulse can be over before the loop ends.
    for (int i = 0; i < 7; ++i) {
        Step();
        largest = std::max(largest, counterIcon->localScale().x);
    }
    EXPECT_EQ(m.FlyingIconCount(), 0u);
    // 45 diamonds flew as 5 icons, and all of them are free again.
    EXPECT_EQ(m.DiamondPool()->FreeCount(), 5u);
    // The background at (300, 800) plus the icon's offset (-60, 0).
    ExpectIconsAt(m, {240, 800});  // the counter icon
    EXPECT_GT(largest, 1.0f);
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(counterIcon->localScale().x, 1.0f);
}

TEST_F(DiamondManagerTest, AnAwardOfNothingLeavesTheShownNumberAlone) {
    DiamondManager& m = MakeReadyCounter(100);
    // A marker text, because a needless refresh would write "100" again and could not be noticed.
    CounterText(m).text = "untouched";
    m.AddDiamond(0);
    StepSeconds(2.0f);
    EXPECT_EQ(CounterText(m).text, "untouched");
    EXPECT_EQ(m.FlyingIconCount(), 0u);
}

TEST_F(DiamondManagerTest, SpendingWithTooFewDiamondsOpensTheAddDiamondsScreenInstead) {
    // One diamond short of the price.
    DiamondManager& m = MakeReadyCounter(199);
    engine::Node* target = Element("buyBtn", nullptr, {0, -600});
    int calls = 0;
    test::LogCapture log;
    m.ReduceDiamond(200, [&] { ++calls; }, target);
    // Twice the usual wait of one second, so a callback that was merely late would be caught too.
    StepSeconds(2.0f);
    EXPECT_NE(log.text().find("show panel AddDiamondPanel at Top (Normal)"), std::string::npos) << log.text();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(m.DiamondNum, 199);
    EXPECT_EQ(m.FlyingIconCount(), 0u);
    EXPECT_TRUE(EventSystem::Instance().enabled());
    EXPECT_EQ(StoredBalance(), 199);
}

TEST_F(DiamondManagerTest, SpendingSavesAtOnceAndRunsTheCallbackAfterASecondOfBlockedTouch) {
    // Purchases do not use the award's one icon per ten: 200 flies as 10 icons here, where an
    // award of 200 would give 20. The first case spends the whole balance, which is allowed.
    const struct {
        int balance, price;
        std::size_t icons;
    } cases[] = {{200, 200, 10}, {1000, 500, 20}, {50, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        TearDown();
        SetUp();
        DiamondManager& m = MakeReadyCounter(c.balance);
        engine::Node* target = Element("buyBtn", nullptr, {0, -600});
        int calls = 0;
        m.ReduceDiamond(c.price, [&] { ++calls; }, target);
        EXPECT_EQ(m.DiamondNum, c.balance - c.price);
        EXPECT_EQ(StoredBalance(), c.balance - c.price);
        EXPECT_EQ(m.FlyingIconCount(), c.icons);
        EXPECT_FALSE(EventSystem::Instance().enabled());

        // 49 frames are 0.98 s, so the wait is still on. Three more make 52, one past the 51 that
        // a one-second wait takes when the float steps add up to slightly less than 1.
        Step(49);
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(EventSystem::Instance().enabled());
        Step(3);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(EventSystem::Instance().enabled());
        EXPECT_EQ(CounterText(m).text, std::to_string(c.balance - c.price));
        EXPECT_EQ(m.FlyingIconCount(), 0u) << "the flights last at most 0.8 s";
        ExpectIconsAt(m, {0, -600});
    }
}

TEST_F(DiamondManagerTest, SpendingWithoutATargetCallsBackAtOnce) {
    DiamondManager& m = MakeReadyCounter(300);
    int calls = 0;
    // With no target there is nothing to fly to: the callback runs inside this call and touch is
    // never blocked.
    m.ReduceDiamond(200, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(EventSystem::Instance().enabled());
    EXPECT_EQ(m.FlyingIconCount(), 0u);
    StepSeconds(1.0f);
    // The shown number still follows the balance, 300 - 200.
    EXPECT_EQ(CounterText(m).text, "100");
}

TEST_F(DiamondManagerTest, TouchComesBackWhenTheManagerGoesDuringAPurchase) {
    DiamondManager& m = MakeReadyCounter(300);
    int calls = 0;
    m.ReduceDiamond(100, [&] { ++calls; }, Element("buyBtn", nullptr));
    // Destroyed during the blocked second. The manager must give touch back as it goes, or later
    // screens would stay dead; the callback is dropped.
    engine::Destroy(m.node());
    Step();
    EXPECT_FALSE(DiamondManager::HasInstance());
    EXPECT_TRUE(EventSystem::Instance().enabled());
    EXPECT_EQ(calls, 0);
}

TEST_F(DiamondManagerTest, ClearAndBadAmounts) {
    DiamondManager& m = MakeReadyCounter(500);
    // Number and stored balance follow without a frame in between, unlike an award.
    m.ClearDiamond();
    EXPECT_EQ(m.DiamondNum, 0);
    EXPECT_EQ(CounterText(m).text, "0");
    EXPECT_EQ(StoredBalance(), 0);

    EXPECT_THROW(m.AddDiamond(-1), std::invalid_argument);
    EXPECT_THROW(m.ReduceDiamond(-1), std::invalid_argument);
    // A refused amount leaves the balance as it was.
    EXPECT_EQ(m.DiamondNum, 0);
}

TEST_F(DiamondManagerTest, AManagerWithoutItsCounterStillKeepsTheBalance) {
    StoreBalance(40);
    // A bare node with no diamondBg below it, so the calls that follow must cope with a missing
    // counter.
    auto* m = engine::Node::Create("DiamondManager")->AddComponent<DiamondManager>();
    m->SetDiamondBgActive(false);
    Step(26);
    m->AddDiamond(20);
    int calls = 0;
    // 40 stored plus 20 awarded is exactly 60, so the purchase goes through and leaves 0.
    m->ReduceDiamond(60, [&] { ++calls; }, Element("buyBtn", nullptr));
    // Enough frames for the one-second wait, which applies without a counter too.
    Step(52);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(StoredBalance(), 0);
}

}  // namespace
}  // namespace lumo
