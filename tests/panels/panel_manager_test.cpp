/*
 * Drives the panel manager through its life with a canvas: showing and hiding under each cache
 * mode, clearing, opening and closing animations, the hidden test button, scene changes and tips.
 * Time moves only when a test steps frames, so animations and destruction are checked after an
 * explicit step or wait. Nodes that may be destroyed are watched through weak references. Tests
 * that need a state without canvas or templates end the service, and the next use starts with a
 * fresh one.
 */
#include "panels/panel_manager.h"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/ui/event_system.h"
#include "panel_fixture.h"
#include "shared/name_tables.h"
#include "panels/panel_base.h"

namespace lumo {
namespace {

using test::PanelTest;

// Lets a test put a template straight into the store, with an entry made by hand and no asset file
// behind it; ShowPanel then finds it by name.
class PanelManagerTest : public PanelTest {
protected:
    // A plain screen template under `name` in the store.
    static void AddTemplate(const std::string& name) {
        engine::CatalogEntry entry;
        entry.name = name;
        entry.address = "test/" + name;
        entry.kind = engine::AssetKind::Template;
        auto root = engine::Node::CreateDetached(name);
        FabManager::Instance().pannelFabDictionary.Set(std::make_shared<engine::TemplateAsset>(entry, std::move(root)));
    }
};

// Takes one panel through show, show again, hide, show and hide for each mode. Only Frequent keeps
// the hidden node and its record; with the other two the next show builds a new node.
TEST_F(PanelManagerTest, HidingFollowsTheCacheMode) {
    struct Case {
        PanelCacheMode mode;
        bool kept;
    };
    for (const Case c : {Case{PanelCacheMode::Once, false}, Case{PanelCacheMode::Normal, false},
                         Case{PanelCacheMode::Frequent, true}}) {
        SCOPED_TRACE(PanelCacheModeName(c.mode));
        engine::Node* first = Panels().ShowPanel("GameLoadPanel", PanelHierarchy::TopLower, c.mode);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->parent(), canvas->Find("TopLower"));
        EXPECT_EQ(first->GetComponent<PanelBase>()->Name, "GameLoadPanel");
        EXPECT_EQ(Panels().ShowPanel("GameLoadPanel", PanelHierarchy::TopLower, c.mode), first)
            << "shown again without hiding: the same object";

        // A raw pointer could not tell whether the node was destroyed, and a new node might even
        // reuse its address. The weak reference turns empty instead, so the comparison after the
        // next show is reliable.
        engine::Weak<engine::Node> weak(first);
        Panels().HidePanel("GameLoadPanel");
        Step();
        EXPECT_EQ(static_cast<bool>(weak), c.kept);
        EXPECT_EQ(Panels().GetCacheMode("GameLoadPanel").has_value(), c.kept);
        engine::Node* again = Panels().ShowPanel("GameLoadPanel", PanelHierarchy::TopLower, c.mode);
        EXPECT_EQ(again == weak.get(), c.kept);
        EXPECT_TRUE(again->activeSelf());
        Panels().HidePanel("GameLoadPanel");
        if (c.kept) {
            EXPECT_FALSE(again->activeSelf());
            // Showing a kept panel again under Normal also changes its recorded mode, so the hide
            // that follows really drops it.
            Panels().ShowPanel("GameLoadPanel", PanelHierarchy::TopLower, PanelCacheMode::Normal);
            Panels().HidePanel("GameLoadPanel");  // now forgotten for the next case
        }
        Step();
    }
    Panels().HidePanel("NeverShown");  // no record: nothing happens
}

// Covers where panels are placed, which records clearing removes, and the global touch switch.
TEST_F(PanelManagerTest, LayersRecordsAndClearing) {
    engine::Node* settings = Panels().ShowPanel("GameSettingPanel", PanelHierarchy::Middle, PanelCacheMode::Normal);
    engine::Node* loading = Panels().ShowPanel("GameLoadPanel", PanelHierarchy::TopLower, PanelCacheMode::Frequent);
    EXPECT_EQ(settings->parent()->name(), "Middle");
    EXPECT_EQ(loading->parent()->name(), "TopLower");
    // A recorded panel stays on the layer it was made on.
    EXPECT_EQ(Panels().ShowPanel("GameSettingPanel", PanelHierarchy::Top, PanelCacheMode::Normal)->parent()->name(),
              "Middle");

    // This panel was not made by ShowPanel: it is built here and then registered. Registering
    // writes the name into its PanelBase, so the component is added first.
    engine::Node* existing = Element("LoadPanel", nullptr);
    existing->AddComponent<PanelBase>();
    Panels().AddExistPanel("LoadPanel", existing, PanelCacheMode::Once);
    EXPECT_EQ(existing->GetComponent<PanelBase>()->Name, "LoadPanel");
    EXPECT_EQ(Panels().GetPanel("LoadPanel"), existing);

    Panels().ClearPanel();
    Step();
    EXPECT_EQ(Panels().GetPanel("GameSettingPanel"), nullptr);
    EXPECT_EQ(Panels().GetPanel("LoadPanel"), nullptr);
    EXPECT_EQ(Panels().GetPanel("GameLoadPanel"), loading) << "Frequent panels survive clearing";
    EXPECT_TRUE(loading->activeSelf());

    // With a canvas in place, a name without a template throws; without a canvas the result is
    // nullptr instead.
    EXPECT_THROW(Panels().ShowPanel("NoSuchPanel", PanelHierarchy::Top, PanelCacheMode::Normal), std::out_of_range);

    Panels().ForbidTouch();
    EXPECT_FALSE(engine::ui::EventSystem::Instance().enabled());
    Panels().AllowTouch();
    EXPECT_TRUE(engine::ui::EventSystem::Instance().enabled());
}

TEST_F(PanelManagerTest, InitializeNeedsEveryLayer) {
    // Only Top exists here, so the layer named in the error is TopLower, the next one in order.
    engine::Node* partial = Element("PanelCanvas2", nullptr);
    Element("Top", partial);
    try {
        Panels().Initialize(partial);
        ADD_FAILURE() << "a canvas without its layers was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "panel canvas \"PanelCanvas2\" has no layer node \"TopLower\"");
    }
    // A failed Initialize leaves the earlier canvas in use.
    EXPECT_EQ(Panels().PanelCanvas.get(), canvas) << "the working canvas is kept";
    services().End<PanelManager>();  // a fresh one, as before start-up
    EXPECT_EQ(Panels().ShowPanel("GameSettingPanel", PanelHierarchy::Middle, PanelCacheMode::Normal), nullptr)
        << "no screen before the canvas exists";
}

// The blocker node is active during both animations and off between them. Opening is over within
// about 0.45 s and closing within about 0.35 s, each counted after a first step.
TEST_F(PanelManagerTest, TouchIsBlockedWhileTheWindowOpensAndCloses) {
    engine::Node* panel = Panels().ShowPanel("GameSettingPanel", PanelHierarchy::Middle, PanelCacheMode::Normal);
    auto& base = *panel->GetComponent<PanelBase>();
    engine::Node* blocker = panel->Find("ForbidTouch");
    engine::Node* window = panel->Find("backBord");
    Step();
    EXPECT_TRUE(blocker->activeSelf()) << "opening";
    StepSeconds(0.45f);
    EXPECT_FALSE(blocker->activeSelf()) << "open";
    EXPECT_FLOAT_EQ(window->localScale().x, 1.0f);
    // The backdrop ends at alpha 180 of 255, about 0.706, so the screen behind stays partly
    // visible.
    EXPECT_NEAR(base.BackGround->color.a, 180.0f / 255.0f, 1e-3f);

    base.HidePanel();
    base.HidePanel();  // a second close while closing changes nothing
    Step();
    EXPECT_TRUE(blocker->activeSelf()) << "closing";
    // The record lasts until the closing animation ends, so GetPanel still finds a panel that is
    // on its way out.
    EXPECT_NE(Panels().GetPanel("GameSettingPanel"), nullptr) << "still closing";
    StepSeconds(0.35f);
    EXPECT_EQ(Panels().GetPanel("GameSettingPanel"), nullptr) << "hidden by the manager at the end";

    // A panel without a window goes at once.
    engine::Node* loading = Panels().ShowPanel("GameLoadPanel", PanelHierarchy::TopLower, PanelCacheMode::Normal);
    loading->GetComponent<PanelBase>()->HidePanel();
    // No frame is stepped in between, which shows that the record goes within the call itself.
    EXPECT_EQ(Panels().GetPanel("GameLoadPanel"), nullptr);
}

// The screen opens on the eleventh tap of a burst, not the tenth.
TEST_F(PanelManagerTest, ElevenQuickTapsOpenTheTestScreen) {
    AddTemplate("TestPanel");
    auto tap = [this](int times) {
        for (int i = 0; i < times; ++i) {
            Click(canvas, "Top/testBtn");
            Step();
        }
    };
    tap(10);
    EXPECT_EQ(Panels().GetPanel("TestPanel"), nullptr);
    tap(1);
    ASSERT_NE(Panels().GetPanel("TestPanel"), nullptr);
    EXPECT_EQ(Panels().GetPanel("TestPanel")->parent()->name(), "Top");
    Panels().HidePanel("TestPanel");

    // Taps spread over more than the burst start counting again.
    tap(6);
    // Without the pause the two groups would add up to 12 taps and open the screen. Waiting out
    // the burst restarts the count, so it ends at 6.
    StepSeconds(PanelManager::kTapBurstSeconds);
    tap(6);
    EXPECT_EQ(Panels().GetPanel("TestPanel"), nullptr);
    EXPECT_EQ(Panels().clickTimes, 6);
}

// The panel is Frequent, and both it and the layer must be the same nodes after the load, not
// rebuilt copies. The wait is limited to five frames, and the ASSERT catches a load that takes
// longer.
TEST_F(PanelManagerTest, TheCanvasAndItsPanelsOutliveASceneLoad) {
    engine::Node* loading = Panels().ShowPanel("GameLoadPanel", PanelHierarchy::TopLower, PanelCacheMode::Frequent);
    bool loaded = false;
    Panels().LoadSceneAsync(std::string(Scene::Game), [&] { loaded = true; });
    for (int i = 0; i < 5 && !loaded; ++i) Step();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(eng().scene().name(), "Game");
    EXPECT_EQ(Panels().GetPanel("GameLoadPanel"), loading);
    EXPECT_EQ(Panels().Layer(PanelHierarchy::TopLower), canvas->Find("TopLower"));
}

TEST_F(PanelManagerTest, ATipFloatsUpAndGoes) {
    Panels().ShowTips("no video");
    engine::Node* top = canvas->Find("Top");
    // The test button from the fixture and the new tip.
    ASSERT_EQ(top->childCount(), 2u);
    engine::Node* tip = top->child(1);
    EXPECT_EQ(tip->name(), "Tips");
    Step();
    StepSeconds(0.2f);
    // The tip has grown to full size by now.
    EXPECT_NEAR(tip->localScale().x, 1.0f, 1e-3f);
    // Follow the tip while it lives: it rises to 200 in 1 s and is destroyed when it gets there.
    engine::Weak<engine::ui::RectTransform> rect(tip->GetComponent<engine::ui::RectTransform>());
    float lastY = rect->anchoredPosition.y;
    for (int i = 0; i < 120 && rect; ++i) {
        lastY = rect->anchoredPosition.y;
        Step();
    }
    EXPECT_FALSE(rect) << "destroyed at the end";
    // The last frame it was seen in is at most a couple of steps short of the top (4 units a step).
    EXPECT_GE(lastY, 190.0f);
    EXPECT_LE(lastY, 200.0f);
    EXPECT_EQ(top->childCount(), 1u);

    // Before the interface templates are in, a tip fails naming what is missing.
    engine::Services::Instance().End<FabManager>();
    EXPECT_THROW(Panels().ShowTips("no video"), std::out_of_range);
    EXPECT_EQ(top->childCount(), 1u);
}

}  // namespace
}  // namespace lumo
