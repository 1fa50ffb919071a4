/*
 * Exercises the settings screen against a bare run controller: two sliders, reset, the vibration
 * toggle, and leaving by home or continue. Sensitivity and audio offset edits stay in the panel
 * until continue writes them to the profile, while the vibration toggle writes at once. To tell a
 * saved value from one merely in memory, the tests end DataManager and close PlayerPrefs, so the
 * next Instance() has to load from the store.
 */
#include "screens/game_setting_panel.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/text.h"
#include "framework/core/vibration_util.h"
#include "../panels/panel_fixture.h"
#include "run/game_controller.h"

namespace lumo {
namespace {

// Keeps the length of each continuous vibration and ignores pulses, so a test can check both
// whether the device buzzed and for how long.
class RecordingHaptics final : public framework::Haptics {
public:
    void Pulse(float, float) override {}
    void Continuous(float, float, float seconds) override { buzzes.push_back(seconds); }
    std::vector<float> buzzes;
};

class GameSettingPanelTest : public test::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        game = &GameController::Instance();  // bare, made before the counter
        MakeReadyCounter(0);
        framework::VibrationUtil::SetBackend(haptics);
    }
    void TearDown() override {
        // The backend is global; left in place, it would carry this test's recorder into the next
        // one.
        framework::VibrationUtil::SetBackend(nullptr);
        PanelTest::TearDown();
    }
    static void StoreSensitivity(float s) {
        DataManager::Instance().UserData.sensitivityNum = s;
        DataManager::Instance().SaveUserData();
    }
    // Drops the manager and the open store first, so the value returned comes from what was saved.
    // A reference to the old UserData must not be used after this call.
    static float StoredSensitivity() {
        engine::Services::Instance().End<DataManager>();
        engine::PlayerPrefs::Close();
        return DataManager::Instance().UserData.sensitivityNum;
    }
    GameSettingPanel& Settings() { return Show<GameSettingPanel>("GameSettingPanel"); }
    // Calls the handler directly with a horizontal move, bypassing the relay on the knob;
    // TheSliderStopsAtBothEnds checks that connection separately.
    static void Drag(GameSettingPanel& p, float dx) {
        engine::ui::PointerEventData data;
        data.delta = {dx, 0.0f};
        p.OnKnobDrag(data);
    }

    GameController* game = nullptr;
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
};

TEST_F(GameSettingPanelTest, TheRunControllerOpensItsScreens) {
    // The test shows no panel itself: the controller's call must both pause the run and open the
    // screen.
    game->ShowSettingPanel();
    EXPECT_TRUE(game->gamePauseFlag());
    EXPECT_NE(Panels().GetPanel("GameSettingPanel"), nullptr);
    game->ShowRevivalPanel();
    engine::Node* offer = Panels().GetPanel("RevivalPanel");
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->parent()->name(), "Middle");
}

TEST_F(GameSettingPanelTest, TheSliderStopsAtBothEnds) {
    StoreSensitivity(0.5f);
    GameSettingPanel& settings = Settings();
    EXPECT_FLOAT_EQ(settings.knobX(), 110.0f) << "placed at the profile's sensitivity";
    struct Step {
        float dx, knob, sensitivity;
    };
    // The steps build on each other, and sensitivity is the knob's x over 220. From 110, +55 gives
    // 165 and 0.75; +500 stops at 220. The following -110 counts from that stop, not from 665, and
    // so lands on 110.
    for (const Step s : {Step{55.0f, 165.0f, 0.75f}, Step{500.0f, 220.0f, 1.0f}, Step{-110.0f, 110.0f, 0.5f},
                         Step{-1000.0f, -220.0f, -1.0f}, Step{20.0f, -200.0f, -200.0f / 220.0f}}) {
        Drag(settings, s.dx);
        EXPECT_FLOAT_EQ(settings.knobX(), s.knob);
        EXPECT_FLOAT_EQ(settings._sensitivityNum, s.sensitivity);
    }
    // The knob's own drag source drives it.
    auto* relay = settings.node()->Find("backBord/sensitivity/bar/sensitivityBtn")->GetComponent<framework::PointerHandleEvent>();
    ASSERT_NE(relay, nullptr);
    // Exactly one handler: a second would move the knob twice for each drag.
    EXPECT_EQ(relay->OnDragEvent.size(), 1u);
}

TEST_F(GameSettingPanelTest, ResetIsKeptOnlyByContinue) {
    StoreSensitivity(0.5f);
    {
        GameSettingPanel& settings = Settings();
        Click(settings.node(), "backBord/sensitivity/sensitivityResetBtn");
        EXPECT_FLOAT_EQ(settings.knobX(), 0.0f);
        Click(settings.node(), "backBord/homeBtn");
        Step();
        EXPECT_EQ(Panels().GetPanel("GameSettingPanel"), nullptr) << "home clears the screens";
        EXPECT_FLOAT_EQ(StoredSensitivity(), 0.5f) << "home does not save the edit";
    }
    // Home replaced the game scene, and its run controller with it: a new run.
    StepSeconds(0.1f);
    EXPECT_FALSE(GameController::HasInstance()) << "no paused run is left behind";
    // The old pointer refers to the controller that went with the scene, so it is fetched again
    // before use.
    game = &GameController::Instance();

    game->PauseGame();
    GameSettingPanel& settings = Settings();
    StepSeconds(0.5f);
    Click(settings.node(), "backBord/sensitivity/sensitivityResetBtn");
    Click(settings.node(), "backBord/continueBtn");
    // The profile changes on the click itself, before the closing animation and the wait have run.
    EXPECT_FLOAT_EQ(DataManager::Instance().UserData.sensitivityNum, 0.0f);
    // The two steps straddle the half second: at 0.4 s the panel has closed but touch is still
    // refused, at 0.6 s touch is allowed.
    StepSeconds(0.4f);
    EXPECT_FALSE(game->allowTouch()) << "the run waits half a second";
    EXPECT_EQ(Panels().GetPanel("GameSettingPanel"), nullptr) << "closed by its animation";
    StepSeconds(0.2f);
    EXPECT_TRUE(game->allowTouch());
    EXPECT_TRUE(game->gamePauseFlag()) << "the music waits for the next touch";
    EXPECT_FLOAT_EQ(StoredSensitivity(), 0.0f);
}

TEST_F(GameSettingPanelTest, TheAudioOffsetMovesInWholeMillisecondsWithinItsRangeAndIsKeptByContinue) {
    DataManager::Instance().UserData.audioOffsetMs = 150;
    DataManager::Instance().SaveUserData();
    game->PauseGame();
    GameSettingPanel& settings = Settings();
    engine::Node* root = settings.node();
    auto shown = [&] { return root->Find("backBord/audioOffset/audioOffsetText")->GetComponent<engine::ui::Text>()->text; };
    EXPECT_EQ(settings._audioOffsetMs, 150);
    EXPECT_EQ(shown(), "+150 ms");
    EXPECT_FLOAT_EQ(settings.offsetKnobX(), 110.0f) << "half way to the right end";

    auto drag = [&](float dx) {
        engine::ui::PointerEventData data;
        data.delta = {dx, 0.0f};
        settings.OnOffsetKnobDrag(data);
    };
    // 220 pixels are 300 ms: a pixel is 1.36 ms, and the value stays a whole number.
    drag(1.0f);
    EXPECT_EQ(settings._audioOffsetMs, 151);
    drag(0.4f);
    EXPECT_EQ(settings._audioOffsetMs, 152);
    // Unrounded, the drags add up to 1.0 and then 0.6 pixels, giving 151.36 and 150.82, which both
    // round to 151. Starting each drag from the rounded value would give 151 and then 150.
    drag(-0.4f);
    drag(-0.4f);
    EXPECT_EQ(settings._audioOffsetMs, 151) << "the drag is followed, not the snapped knob";
    drag(1000.0f);
    EXPECT_EQ(settings._audioOffsetMs, 300);
    EXPECT_FLOAT_EQ(settings.offsetKnobX(), 220.0f);
    Click(root, "backBord/audioOffset/audioOffsetUpBtn");
    EXPECT_EQ(settings._audioOffsetMs, 300) << "no further than 300";
    // One click down from the stop gives 299 at once, so the earlier overshoot of the drag and the
    // extra click up were not stored.
    Click(root, "backBord/audioOffset/audioOffsetDownBtn");
    EXPECT_EQ(shown(), "+299 ms");
    drag(-2000.0f);
    EXPECT_EQ(settings._audioOffsetMs, -300);
    Click(root, "backBord/audioOffset/audioOffsetDownBtn");
    EXPECT_EQ(settings._audioOffsetMs, -300);
    // Each click adds 1 ms, so 312 clicks from -300 cross zero and end at +12.
    for (int i = 0; i < 312; ++i) Click(root, "backBord/audioOffset/audioOffsetUpBtn");
    EXPECT_EQ(shown(), "+12 ms");
    EXPECT_EQ(DataManager::Instance().UserData.audioOffsetMs, 150) << "nothing is kept before continue";
    Click(root, "backBord/continueBtn");
    EXPECT_EQ(DataManager::Instance().UserData.audioOffsetMs, 12);
    // The check above could pass on memory alone; reloading shows that continue also wrote the
    // store.
    engine::Services::Instance().End<DataManager>();
    engine::PlayerPrefs::Close();
    EXPECT_EQ(DataManager::Instance().UserData.audioOffsetMs, 12) << "saved";
}

TEST_F(GameSettingPanelTest, VibrationToggleSavesAndBuzzesOnlyWhenOn) {
    GameSettingPanel& settings = Settings();
    engine::Node* knob = settings.node()->Find("backBord/vibration/vibrationBtn/btn");
    // Looks the position up on each call, so the same lambda serves before and after a click: 23
    // is on, -23 is off.
    auto knobX = [&] { return knob->GetComponent<engine::ui::RectTransform>()->anchoredPosition.x; };
    EXPECT_FLOAT_EQ(knobX(), 23.0f);

    Click(settings.node(), "backBord/vibration/vibrationBtn");
    EXPECT_FALSE(DataManager::Instance().UserData.vibrationFlag);
    EXPECT_FLOAT_EQ(knobX(), -23.0f);
    EXPECT_TRUE(haptics->buzzes.empty()) << "switched off: no haptic";

    Click(settings.node(), "backBord/vibration/vibrationBtn");
    EXPECT_FLOAT_EQ(knobX(), 23.0f);
    // The list was empty after switching off, so the single entry belongs to switching on: one
    // buzz of 0.5 s.
    EXPECT_EQ(haptics->buzzes, (std::vector<float>{0.5f}));
    // Continue was not clicked here, so the reloaded flag can only come from the toggle's own
    // save.
    services().End<DataManager>();
    engine::PlayerPrefs::Close();
    EXPECT_TRUE(DataManager::Instance().UserData.vibrationFlag) << "saved at once";
}

}  // namespace
}  // namespace lumo
