/*
 * Runs the real game scene with a music channel driven by the test, and checks the controller's
 * steering arithmetic without a scene. The fixture loads templates, roles and a chart and puts in
 * the fake channel before OpenGame loads the scene, because the controller sets itself up from
 * them. A run then goes through three stages: Tap asks for the music, ReportPlaying stands for the
 * first playing frame and starts the run, and Step moves the clock. The channel's counters show
 * which calls the controller made.
 */
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "engine/assets/scene_loader.h"
#include "engine/input/pointer_input.h"
#include "engine/render/particle_emitter.h"
#include "engine/ui/event_system.h"
#include "hud/game_ui_ctr.h"
#include "progress/diamond_manager.h"
#include "run/game_controller.h"
#include "shared/global_manager.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "track/barrier_ctr.h"
#include "track/else_ctr.h"
#include "track/road_ctr.h"
#include "track/scene_ctr.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "progress/data_manager.h"
#include "progress/role_manager.h"
#include "test_support.h"

namespace lumo {
namespace {

// A music channel the test drives by hand.
class FakeMusic final : public RunMusic {
public:
    // Keeps the callback instead of calling it, so a test can look at the state between the
    // request and the first playing frame. A second request replaces the waiting callback, and
    // just the latest one will run.
    void PlayMusic(std::shared_ptr<engine::AudioClip>, bool, float startTime, std::function<void()> onPlaying,
                   bool) override {
        ++plays;
        time = startTime;
        pending = std::move(onPlaying);
    }
    void Pause() override { ++pauses; paused = true; }
    void Resume() override { ++resumes; paused = false; }
    void Stop() override { ++stops; time = 0; }
    // Playing here means that no callback is waiting and no pause is in force.
    bool IsPlaying() const override { return !pending && !paused; }
    float Time() const override { return time; }
    // The channel's first playing frame.
    void ReportPlaying() {
        // The callback is moved out before it is called, so code it runs may ask for music again
        // without replacing the function being executed. With nothing waiting this does nothing.
        if (auto cb = std::move(pending)) cb();
    }
    int plays = 0, pauses = 0, resumes = 0, stops = 0;
    bool paused = false;
    // The channel position as the controller sees it. Tests write to it to put the music ahead of
    // the game clock.
    float time = 0;
    std::function<void()> pending;
};

class GameControllerTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Saved data goes to a temporary folder for the test. The preferences are closed after the
        // switch so that they are not still tied to the former folder.
        engine::DataFolder::SetOverride(dataDir.path());
        engine::PlayerPrefs::Close();
        // Tap presses at 540, 960, the middle of this screen size.
        engine::ui::EventSystem::Instance().SetScreenSize({1080, 1920});
        engine::input::PointerInput::Instance().Install(eng());
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
        // The loads finish over several frames, so the engine is stepped until each is done.
        for (auto label : {FolderLabel::GameFab, FolderLabel::TempoFab}) {
            auto load = FabManager::Instance().LoadFabFolderByLabel(std::string(label));
            while (!load.done()) Step();
            load.Get();
        }
        // The run makes its runner from the chosen role's template.
        auto roles = RoleManager::Instance().Initialize();
        while (!roles.done()) Step();
        roles.Get();
        // The chart must be in place before the scene opens: the controller uses these very lists
        // and does not load a chart itself.
        GlobalManager::Instance().MusicJson =
            std::make_shared<MusicJson>(LoadMusicJsonFile(std::string(LUMO_FIXTURES) + "/charts/valid.json"));
        RunMusic::SetInstance(&music);
    }
    // The engine stops while the temporary folder is still set, so anything saved during shutdown
    // lands there. The preferences are closed next, and the override goes last.
    void TearDown() override {
        EngineTest::TearDown();
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }
    // Opens the game scene as if the player came through start-up, which here means that a
    // DiamondManager already exists. It then steps until the road is ready, unless waitForRoad is
    // false, in which case it returns after one step.
    GameController& OpenGame(bool throughStartUp = true) {
        if (throughStartUp) engine::Node::Create("DiamondManager")->AddComponent<DiamondManager>();
        // Loading a scene destroys the nodes of the one before, so the manager has to be marked to
        // survive it.
        engine::DontDestroyOnLoad(engine::FindNode("DiamondManager"));
        engine::LoadScene(std::string(Scene::Game));
        Step();
        if (!throughStartUp || !waitForRoad) return GameController::Instance();
        auto& gc = GameController::Instance();
        // At most 20 steps, so a road that never gets ready shows up as a failed expectation and
        // not as a hang.
        for (int i = 0; i < 20 && !gc.RoadCtr->isInit; ++i) Step();
        return gc;
    }
    // Has to be set before OpenGame to have an effect.
    bool waitForRoad = true;
    // Queues a press and its release together and runs one step to deliver them. That step also
    // advances a running game by one frame, which matters when a test counts time.
    void Tap() {
        auto& input = engine::input::PointerInput::Instance();
        input.QueuePress(0, {540, 960});
        input.QueueRelease(0, {540, 960});
        Step();
    }
    storage_test::TempFolder dataDir;
    FakeMusic music;
};

TEST_F(GameControllerTest, SetsUpFromTheGlobalChartAndWaitsForATouch) {
    auto& gc = OpenGame();
    EXPECT_TRUE(GlobalManager::Instance().IsGaming);
    ASSERT_TRUE(gc.RoadPointList);
    // The pointers are compared, not the contents, so a controller that copied the list would
    // fail.
    EXPECT_EQ(gc.RoadPointList.get(), GlobalManager::Instance().MusicJson->PointData[0].data.get())
        << "the controller works on the chart's own lists";
    EXPECT_FLOAT_EQ(gc.MusicDurationTime, 12.25f);
    EXPECT_NE(gc.gameScorePool(), nullptr);
    EXPECT_TRUE(gc.allowTouch());
    EXPECT_FALSE(gc.GameStartFlag);
    Step(5);
    EXPECT_FLOAT_EQ(gc.MusicCurrentTime, 0.0f) << "the clock waits for the first touch";

    // The scenery and the switches got their tracks once the road was ready.
    ASSERT_NE(gc.sceneCtr(), nullptr);
    EXPECT_TRUE(gc.sceneCtr()->isInit());
    EXPECT_EQ(gc.sceneCtr()->ScenePointList, gc.scenePointList());
    EXPECT_EQ(gc.sceneCtr()->sceneTempoSampleList().size(), 5u) << "0.5 s to 5 s of Sence_Pre";
    ASSERT_TRUE(gc.RoadCtr->pipPoint());
    EXPECT_FLOAT_EQ(gc.RoadCtr->pipPoint()->endTime, 12.25f);
    ASSERT_TRUE(gc.ElseCtr);
    EXPECT_TRUE(gc.ElseCtr->isInit());
    EXPECT_EQ(gc.ElseCtr->ElseTempoList, gc.elsePointList());

    ASSERT_NE(gc.gameUiCtr(), nullptr);
    EXPECT_TRUE(gc.gameUiCtr()->finger()->activeSelf()) << "the finger asks for the first touch";
    EXPECT_EQ(gc.gameUiCtr()->scoreText()->text, "");
    ASSERT_TRUE(gc.BarrierCtr);
    EXPECT_TRUE(gc.BarrierCtr->isInit());
    EXPECT_FALSE(gc.ShowBarrier) << "barriers are held back after set-up";
}

TEST_F(GameControllerTest, TouchWaitsForTheRoadAndAReplayReusesIt) {
    // Returns from OpenGame early, to catch the moment when the scene is up but the road is not.
    waitForRoad = false;
    auto& gc = OpenGame();
    RoadCtr& road = *gc.RoadCtr;
    EXPECT_FALSE(gc.allowTouch()) << "the road is not ready yet";
    Tap();
    EXPECT_EQ(music.plays, 0);
    Step(6);
    EXPECT_TRUE(road.isInit);
    EXPECT_TRUE(gc.allowTouch());
    EXPECT_FLOAT_EQ(road.MusicTime, 12.25f);
    // The count is taken as a baseline and compared after the replay, so builds made earlier do
    // not matter.
    const std::uint64_t builds = RoadBuilder::BuildCount();
    const auto sampleCount = road.roadSampleCount();
    EXPECT_EQ(sampleCount, 613u);  // 12.25 s every 0.02 s, both ends included

    // The run is really started and played for ten steps, so the replay begins from a used road.
    Tap();
    music.ReportPlaying();
    Step(10);
    gc.GameRePlay();
    EXPECT_TRUE(gc.allowTouch()) << "a replay is ready at once";
    EXPECT_EQ(RoadBuilder::BuildCount(), builds) << "the road is not built again";
    EXPECT_EQ(road.roadSampleCount(), sampleCount);
}

TEST_F(GameControllerTest, SceneOpenedWithoutStartUpStaysIdle) {
    // Loaded directly, without OpenGame, so there is no DiamondManager.
    engine::LoadScene(std::string(Scene::Game));
    Step();
    // HasInstance is asked rather than Instance, since Instance can itself create a controller.
    EXPECT_FALSE(GameController::HasInstance());
    EXPECT_FALSE(GlobalManager::Instance().IsGaming);
}

TEST_F(GameControllerTest, ForbiddenTouchDoesNothing) {
    auto& gc = OpenGame();
    gc.ForbidTouch();
    Tap();
    EXPECT_EQ(music.plays, 0);
}

TEST_F(GameControllerTest, RunStartsOnTheFirstPlayingFrameAndARepeatedTouchAsksAgain) {
    auto& gc = OpenGame();
    Tap();
    EXPECT_EQ(music.plays, 1);
    EXPECT_FALSE(gc.GameStartFlag) << "not before the channel plays";
    // The first request is still waiting for its callback, so the run has not started and the
    // touch counts as a new request.
    Tap();
    EXPECT_EQ(music.plays, 2) << "a second touch before the music starts asks again from 0";
    EXPECT_TRUE(gc.gameUiCtr()->finger()->activeSelf());
    music.ReportPlaying();
    EXPECT_TRUE(gc.GameStartFlag);
    EXPECT_FALSE(gc.gameUiCtr()->finger()->activeSelf()) << "the hint goes once the run starts";
    Tap();
    EXPECT_EQ(music.plays, 2) << "touches while running do not restart the song";
}

TEST_F(GameControllerTest, ClockFollowsTheMusicHalfwayEachStep) {
    auto& gc = OpenGame();
    Tap();
    music.ReportPlaying();
    Step();
    EXPECT_FLOAT_EQ(gc.MusicCurrentTime, 0.02f) << "a channel time of 0 does not pull the clock back";
    // The clock first takes its own step, 0.02 + 0.02 = 0.04, and then goes halfway to the
    // channel: (1.0 + 0.04) / 2 = 0.52.
    music.time = 1.0f;
    Step();
    EXPECT_FLOAT_EQ(gc.MusicCurrentTime, (1.0f + (0.02f + 0.02f)) / 2.0f);
}

TEST_F(GameControllerTest, PauseAndResumeWaitForTheNextTouch) {
    auto& gc = OpenGame();
    Tap();
    music.ReportPlaying();
    Step(10);
    gc.PauseGame();
    EXPECT_TRUE(gc.gamePauseFlag());
    EXPECT_FALSE(gc.GameStartFlag);
    EXPECT_EQ(music.pauses, 1);
    Tap();
    EXPECT_EQ(music.resumes, 0) << "touch is forbidden while paused";
    // ResumeGame itself does not restart the music. It allows touch again, and the next tap
    // resumes the channel.
    gc.ResumeGame();
    EXPECT_TRUE(gc.gameUiCtr()->finger()->activeSelf()) << "the hint asks for the resuming touch";
    Tap();
    EXPECT_EQ(music.resumes, 1);
    EXPECT_EQ(music.plays, 1) << "resuming does not restart the song";
    EXPECT_TRUE(gc.GameStartFlag);
    EXPECT_FALSE(gc.gamePauseFlag());
    EXPECT_FALSE(gc.gameUiCtr()->finger()->activeSelf());

    // A revival ends in the same waiting state as a resume, with the finger shown and touch
    // allowed.
    gc.ShowRevivalPanel();
    gc.GameRevival();
    EXPECT_TRUE(gc.gameUiCtr()->finger()->activeSelf()) << "after a revival too";
    EXPECT_TRUE(gc.allowTouch());
}

TEST_F(GameControllerTest, ScoreComboAndWin) {
    auto& gc = OpenGame();
    GameUiCtr& hud = *gc.gameUiCtr();
    const auto* perfect = hud.node()->Find("scoreBg/perfectParticle")->GetComponent<engine::ParticleEmitter>();
    // The two awards sit on either side of the limit for the perfect effect, and both still count
    // towards the score: 50 + 49 = 99.
    gc.ShowScore(50);
    EXPECT_EQ(perfect->playCount(), 1u) << "50 is a perfect award";
    gc.ShowScore(49);
    EXPECT_EQ(perfect->playCount(), 1u) << "49 is not";
    EXPECT_EQ(gc.Score, 99);
    // The score text is written during the frame, so a step is needed before it is read.
    Step();
    EXPECT_EQ(hud.scoreText()->text, "99");

    // A positive value adds to the combo and -1 puts it back to 0, so this sequence goes 1, 2, 0,
    // 1. The text appears from 2 upwards.
    gc.SetCombo(1);
    Step();
    EXPECT_EQ(hud.comboText()->text, "") << "one hit shows no combo";
    gc.SetCombo(1);
    EXPECT_EQ(gc.comboNum(), 2);
    Step();
    EXPECT_EQ(hud.comboText()->text, "x2");
    gc.SetCombo(-1);
    EXPECT_EQ(gc.comboNum(), 0);
    gc.SetCombo(1);
    EXPECT_EQ(gc.comboNum(), 1);
    // Thirty steps are 0.6 s, enough for the old text to become fully transparent. Its string
    // stays "x2" because a combo of 1 writes nothing new.
    Step(30);
    EXPECT_EQ(hud.comboText()->text, "x2") << "a miss and a hit leave the old combo to fade out";
    EXPECT_FLOAT_EQ(hud.comboText()->color.a, 0.0f);
    gc.GameWin();
    EXPECT_TRUE(gc.GameFinish);
    EXPECT_FALSE(gc.allowTouch());
}

TEST_F(GameControllerTest, ReplayStopsTheMusicAndStartsOver) {
    auto& gc = OpenGame();
    Tap();
    music.ReportPlaying();
    // Gives the replay a score and a text to clear, so the zero below is not just the starting
    // value.
    gc.ShowScore(100);
    Step(20);
    gc.GameRePlay();
    EXPECT_EQ(music.stops, 1);
    EXPECT_TRUE(gc.IsRePlay);
    EXPECT_EQ(gc.Score, 0);
    EXPECT_EQ(gc.gameUiCtr()->scoreText()->text, "") << "the score area is cleared for the new run";
    EXPECT_TRUE(gc.gameUiCtr()->finger()->activeSelf());
    EXPECT_FLOAT_EQ(gc.MusicCurrentTime, 0.0f);
    EXPECT_FALSE(gc.GameStartFlag);
    // This touch goes through PlayMusic, unlike the one after a pause, which uses Resume.
    Tap();
    EXPECT_EQ(music.plays, 2) << "a replay starts the song from 0 again";
}

TEST_F(GameControllerTest, SteeringFollowsTheProfileSensitivity) {
    auto& gc = OpenGame();
    EXPECT_FLOAT_EQ(gc.GetOffsetNum(0), 50.0f);
    // The profile is changed in the middle of a run and the next call already uses it, so the
    // sensitivity is read on each call and not kept from set-up.
    DataManager::Instance().UserData.sensitivityNum = 1.0f;
    EXPECT_FLOAT_EQ(gc.GetOffsetNum(0), 40.0f);
}

// The rows fit a divisor of 50, less ten times the sensitivity, less the length of the drag
// counted up to 30 pixels. A drag of 25 at 0.5 gives 50 - 5 - 25 = 20, and one of 200 at 0 gives
// 50 - 30 = 20. Direction makes no difference.
TEST(GameControllerSteering, DragDivisor) {
    // dx in pixels, sensitivity, divisor
    const std::vector<std::tuple<float, float, float>> cases = {
        {0, 0, 50}, {10, 0, 40}, {-10, 0, 40}, {30, 0, 20}, {200, 0, 20},
        {0, 1, 40}, {30, 1, 10}, {0, -1, 60}, {30, -1, 30}, {25, 0.5f, 20},
    };
    for (auto [dx, s, expected] : cases)
        EXPECT_FLOAT_EQ(GameController::OffsetNum(dx, s), expected) << "dx " << dx << " sensitivity " << s;
}

TEST(GameControllerSteering, DragForIsTheInverseOfTheDividedDrag) {
    // Slow and fast drags, both ways, at the ends and the middle of the sensitivity range.
    for (float s : {-1.0f, 0.0f, 0.5f, 1.0f})
        for (float steer : {-3.0f, -0.9f, -0.05f, 0.01f, 0.3f, 0.8f, 1.5f, 4.0f}) {
            // At sensitivity 0 a steer of 0.8 needs about 22.2 pixels, since 22.2 / (50 - 22.2) is
            // 0.8. A steer of 4 lies past the 30-pixel limit, where the divisor stays at 20, so it
            // needs 80.
            const float dx = GameController::DragFor(steer, s);
            // The divisor is positive over this range, so the drag must have the sign of the
            // steer. The list leaves out 0.
            EXPECT_EQ(dx < 0.0f, steer < 0.0f);
            EXPECT_NEAR(dx / GameController::OffsetNum(dx, s), steer, 1e-4f) << "steer " << steer << " sensitivity " << s;
        }
}

}  // namespace
}  // namespace lumo
