/*
 * Checks that a shown add-diamonds screen sends one pause event, then one resume event however it
 * goes away: by the video, by the close button or by being destroyed. A probe registered
 * beforehand stores the events in order, and each test compares that list. The first fixture adds
 * the panel to a small node tree built by hand, where hiding takes effect at once. The second
 * opens the screen through the counter and follows its close animation frame by frame.
 */
#include "progress/add_diamond_panel.h"

#include <array>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "../panels/panel_fixture.h"
#include "economy_fixture.h"
#include "framework/core/event_listener.h"
#include "panels/panel_base.h"
#include "shared/name_tables.h"

namespace lumo {
namespace {

using framework::EventID;

// Records the countdown events, as a revival screen underneath would see them.
class CountdownProbe : public framework::IHandleEvent {
public:
    // Listens from construction on, so a probe has to be made before the panel is shown or it
    // misses the pause event.
    CountdownProbe() { listener.Register(); }
    std::span<const EventID> EventList() const override { return events_; }
    void HandleEvent(EventID id, const framework::EventData&) override { seen.push_back(id); }
    std::vector<EventID> seen;
    // Declared after seen and so destroyed before it: members go in reverse order.
    framework::EventListener listener{this};

private:
    static constexpr std::array<EventID, 2> events_{EventID::PauseTimeCunt, EventID::ResumeTimeCunt};
};

class AddDiamondPanelTest : public test::EconomyTest {
protected:
    // Names and nesting must match kCloseButtonPath and kVideoButtonPath, since Click finds the
    // buttons by those paths. The root is switched off and filled before the component is added,
    // so the panel starts hidden with its buttons in place.
    AddDiamondPanel& MakePanel() {
        engine::Node* root = Element("AddDiamondPanel", nullptr);
        root->SetActive(false);
        engine::Node* window = Element("Panel", root);
        Element("closeBtn", window)->AddComponent<engine::ui::Button>();
        engine::Node* bg2 = Element("bg2", Element("diamondBg", window));
        Element("videoBtn", bg2)->AddComponent<engine::ui::Button>();
        return *root->AddComponent<AddDiamondPanel>();
    }
    static void Click(AddDiamondPanel& panel, const char* path) {
        panel.node()->Find(path)->GetComponent<engine::ui::Button>()->onClick.Invoke();
    }
};

TEST_F(AddDiamondPanelTest, TheVideoGrantsThreeHundredAndClosesTheScreen) {
    DiamondManager& counter = MakeReadyCounter(50);
    CountdownProbe probe;
    AddDiamondPanel& panel = MakePanel();
    panel.Show();
    EXPECT_TRUE(panel.IsShown());
    EXPECT_EQ(probe.seen, (std::vector<EventID>{EventID::PauseTimeCunt}));

    Click(panel, AddDiamondPanel::kVideoButtonPath);
    // 50 stored plus 300 granted.
    EXPECT_EQ(counter.DiamondNum, 350);
    EXPECT_EQ(counter.FlyingIconCount(), 30u) << "awarded as AddDiamond does";
    EXPECT_FALSE(panel.IsShown());
    EXPECT_FALSE(panel.node()->activeSelf());
    EXPECT_EQ(probe.seen, (std::vector<EventID>{EventID::PauseTimeCunt, EventID::ResumeTimeCunt}));
    // Ends the DataManager and reads the profile back from the store, so this proves the grant was
    // saved and not just held in memory.
    EXPECT_EQ(StoredBalance(), 350);
}

TEST_F(AddDiamondPanelTest, ClosingOrLosingTheScreenResumesTheCountdownOnce) {
    MakeReadyCounter(0);
    CountdownProbe probe;
    AddDiamondPanel& panel = MakePanel();
    panel.Show();
    Click(panel, AddDiamondPanel::kCloseButtonPath);
    panel.Hide();  // already hidden
    EXPECT_EQ(probe.seen, (std::vector<EventID>{EventID::PauseTimeCunt, EventID::ResumeTimeCunt}));
    EXPECT_EQ(DiamondManager::Instance().DiamondNum, 0);

    // Drops the first round's events so the second is judged alone.
    probe.seen.clear();
    panel.Show();
    // The screen goes without a Hide call; a frame passes before the events are read.
    engine::Destroy(panel.node());
    Step();
    EXPECT_EQ(probe.seen, (std::vector<EventID>{EventID::PauseTimeCunt, EventID::ResumeTimeCunt}));
}

// The shipped screen on the panel canvas, as the counter's plus button opens it.
class AddDiamondScreenTest : public test::PanelTest {};

TEST_F(AddDiamondScreenTest, TheCountdownResumesAsTheCloseAnimationStarts) {
    MakeReadyCounter(0);
    CountdownProbe probe;
    DiamondManager::Instance().ShowAddDiamondPanel();
    engine::Node* screen = Panels().GetPanel(PanelName::AddDiamondPanel);
    ASSERT_NE(screen, nullptr);
    StepSeconds(1.0f);  // opened
    EXPECT_EQ(probe.seen, (std::vector<EventID>{EventID::PauseTimeCunt}));

    Click(screen, AddDiamondPanel::kCloseButtonPath);
    EXPECT_EQ(probe.seen, (std::vector<EventID>{EventID::PauseTimeCunt, EventID::ResumeTimeCunt}))
        << "at the start of the close";
    // Turns false once the node is destroyed, so it can still be asked when the raw pointer no
    // longer may be used.
    engine::Weak<engine::Node> closing(screen);
    // The whole grow phase plus half of the shrink phase lands inside the animation, before the
    // node goes.
    StepSeconds(PanelBase::kCloseGrowSeconds + PanelBase::kCloseShrinkSeconds * 0.5f);
    ASSERT_TRUE(closing) << "still closing";
    EXPECT_TRUE(closing->activeInHierarchy());

    StepSeconds(0.5f);
    EXPECT_FALSE(closing) << "gone after its close animation";
    EXPECT_EQ(Panels().GetPanel(PanelName::AddDiamondPanel), nullptr);
    EXPECT_EQ(probe.seen, (std::vector<EventID>{EventID::PauseTimeCunt, EventID::ResumeTimeCunt}))
        << "and not again when it goes";
}

}  // namespace
}  // namespace lumo
