#include "progress/add_diamond_panel.h"

#include <array>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "economy_fixture.h"
#include "framework/core/event_listener.h"

namespace lumo {
namespace {

using framework::EventID;

// Records the countdown events, as a revival screen underneath would see them.
class CountdownProbe : public framework::IHandleEvent {
public:
    CountdownProbe() { listener.Register(); }
    std::span<const EventID> EventList() const override { return events_; }
    void HandleEvent(EventID id, const framework::EventData&) override { seen.push_back(id); }
    std::vector<EventID> seen;
    framework::EventListener listener{this};

private:
    static constexpr std::array<EventID, 2> events_{EventID::PauseTimeCunt, EventID::ResumeTimeCunt};
};

class AddDiamondPanelTest : public test::EconomyTest {
protected:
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
    EXPECT_EQ(counter.DiamondNum, 350);
    EXPECT_EQ(counter.FlyingIconCount(), 30u) << "awarded as AddDiamond does";
    EXPECT_FALSE(panel.IsShown());
    EXPECT_FALSE(panel.node()->activeSelf());
    EXPECT_EQ(probe.seen, (std::vector<EventID>{EventID::PauseTimeCunt, EventID::ResumeTimeCunt}));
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

    probe.seen.clear();
    panel.Show();
    engine::Destroy(panel.node());
    Step();
    EXPECT_EQ(probe.seen, (std::vector<EventID>{EventID::PauseTimeCunt, EventID::ResumeTimeCunt}));
}

}  // namespace
}  // namespace lumo
