/*
 * Runs the real game scene with a chart made by each test and checks the runner through steering,
 * jumps, the road walk, win, crash, effects and tile contacts. Open puts the chart in place, loads
 * the scene and waits for the road; Start sends a touch and then fires the music callback, which
 * sets the run going; RunTo steps until the clock reaches a time. Open must come before Start, and
 * Start before RunTo, because the clock stands still until the run has started. A silent music
 * channel keeps that clock tied to the fixed step, so chart times can be compared with exact
 * expectations.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "engine/assets/scene_loader.h"
#include "engine/input/pointer_input.h"
#include "engine/math/math.h"
#include "engine/random/random.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "engine/ui/event_system.h"
#include "framework/core/event_center.h"
#include "hud/game_score_text.h"
#include "player/player.h"
#include "player/player_aim_ctr.h"
#include "player/player_collider.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
#include "progress/role_manager.h"
#include "run/game_controller.h"
#include "shared/global_manager.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "test_support.h"
#include "tiles/tempo_base.h"
#include "track/barrier_runner.h"
#include "track/road_ctr.h"
#include "track/scene_ctr.h"

namespace lumo {
namespace {

// A music channel that never reports a playing time, so the run clock advances by exactly one
// fixed step per step.
class StillMusic final : public RunMusic {
public:
    // Holds the callback back instead of calling it, so the test decides when the music counts as
    // playing. Until then IsPlaying reports false.
    void PlayMusic(std::shared_ptr<engine::AudioClip>, bool, float, std::function<void()> onPlaying, bool) override {
        pending = std::move(onPlaying);
    }
    // Counted because the crash test tells the crash from the later revival offer by the number of
    // pauses.
    void Pause() override { ++pauses; }
    void Resume() override {}
    void Stop() override {}
    bool IsPlaying() const override { return !pending; }
    float Time() const override { return 0.0f; }
    std::function<void()> pending;
    int pauses = 0;
};

// Leaving out `end`, or passing a negative one, makes an event without length: Ev("Road_Break",
// 2.0f) runs from 2 to 2, Ev("Road_Jump", 1.0f, 2.0f) lasts one second.
MusicPoint Ev(std::string tag, float start, float end = -1.0f) {
    MusicPoint p;
    p.tag = std::move(tag);
    p.startTime = start;
    p.endTime = end < 0.0f ? start : end;
    return p;
}

// The shipped game scene after start-up, on a chart whose road track each test chooses (no
// tiles), with the runner of role 0 made by the run controller.
class PlayerTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Random::Seed(3);
        // The override is set before the preferences are closed, so that whatever opens them next
        // finds the test's own temporary folder rather than the player's data.
        engine::DataFolder::SetOverride(dataDir.path());
        engine::PlayerPrefs::Close();
        engine::ui::EventSystem::Instance().SetScreenSize({1080, 1920});
        engine::input::PointerInput::Instance().Install(eng());
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
        for (auto label : {FolderLabel::GameFab, FolderLabel::TempoFab}) {
            // Loading advances with the engine's steps, so waiting without stepping would never
            // end. The prefabs and the roles have to be there before a test opens the game scene.
            auto load = FabManager::Instance().LoadFabFolderByLabel(std::string(label));
            while (!load.done()) Step();
            load.Get();
        }
        auto roles = RoleManager::Instance().Initialize();
        while (!roles.done()) Step();
        roles.Get();
        RunMusic::SetInstance(&music);
    }
    void TearDown() override {
        // The preferences are closed while the override still stands, so anything written on
        // closing stays in the temporary folder. Clearing it first would point that write at the
        // real one.
        EngineTest::TearDown();
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }

    // Opens the game scene on `road` (and the scenery track `scenery`, when given) and waits until
    // the road is ready.
    void Open(MusicPointList road, MusicPointList scenery = {}) {
        auto chart = std::make_shared<MusicJson>();
        MusicPointArray roadTrack{"Road", std::make_shared<MusicPointList>(std::move(road))};
        chart->PointData.push_back(roadTrack);
        if (!scenery.empty())
            chart->PointData.push_back(MusicPointArray{"Sence", std::make_shared<MusicPointList>(std::move(scenery))});
        // The chart has to be in place before the scene is loaded, since the road is built from it
        // during the steps that follow.
        GlobalManager::Instance().MusicJson = chart;
        engine::Node* startUp = engine::Node::Create("DiamondManager");
        startUp->AddComponent<DiamondManager>();
        // Keeps the node alive through the scene change below, which would otherwise take it away
        // with the old scene.
        engine::DontDestroyOnLoad(startUp);
        engine::LoadScene(std::string(Scene::Game));
        Step();
        gc = &GameController::Instance();
        // The road is built over several steps. Twenty is the limit, after which the assertion
        // reports the build error instead of looping on.
        for (int i = 0; i < 20 && !gc->RoadCtr->isInit; ++i) Step();
        ASSERT_TRUE(gc->RoadCtr->isInit) << gc->RoadCtr->buildError();
        player = gc->PlayerPlayer.get();
        ASSERT_NE(player, nullptr);
    }
    // The first touch, and the music's first playing frame.
    void Start() {
        auto& input = engine::input::PointerInput::Instance();
        // Press and release at the same point, the centre of the 1080 x 1920 screen, make a touch
        // without any sideways drag, so the steering target is left alone.
        input.QueuePress(0, {540, 960});
        input.QueueRelease(0, {540, 960});
        Step();
        ASSERT_TRUE(music.pending);
        // The callback is moved out and `pending` cleared before the call, so IsPlaying already
        // reports true while the callback runs.
        auto started = std::move(music.pending);
        music.pending = nullptr;
        started();
        ASSERT_TRUE(gc->GameStartFlag);
    }
    // Steps until the run clock has reached `t`, and once more so the runner has seen it too
    // (the runner may take its step before the clock's).
    void RunTo(float t) {
        // The cap ends the loop if the clock has stopped, as it does after a crash or a win; the
        // caller's checks then fail instead of the test hanging.
        for (int i = 0; i < 10000 && gc->MusicCurrentTime < t; ++i) Step();
        Step();
    }
    float X() const { return player->LocalPosX(); }
    engine::SkinnedMeshRenderer* Part(const char* name) const {
        return player->Model->Find(std::string("group2/") + name)->GetComponent<engine::SkinnedMeshRenderer>();
    }
    float Y() const { return player->playerY()->localPosition().y; }
    PlayerAimCtr& aim() { return *player->node()->GetComponent<PlayerAimCtr>(); }

    storage_test::TempFolder dataDir;
    StillMusic music;
    GameController* gc = nullptr;
    Player* player = nullptr;
};

// The last event of the road ends the run, so tests on this chart have to finish before the clock
// reaches 20 s.
const MusicPointList kStraight = {Ev("Road_Reset", 0), Ev("Road_Reset", 20)};

TEST_F(PlayerTest, SteeringTargetStaysWithinTheRoadAndTheOffsetSnapsOntoIt) {
    Open(kStraight);
    Start();
    struct Case {
        std::vector<float> drags;
        float target;
    };
    const Case cases[] = {
        {{5.0f, 5.0f}, 7.5f},
        {{-20.0f}, -7.5f},
        {{20.0f, -3.0f}, 4.5f},  // each drag is clamped, not only their sum
    };
    // The target carries over from case to case. The third starts at -7.5: adding 20 gives 12.5,
    // clamped to 7.5, and then -3 gives 4.5. Clamping the sum alone would give 9.5 and so 7.5.
    for (const Case& c : cases) {
        for (float d : c.drags) player->TouchMove(d);
        EXPECT_FLOAT_EQ(player->TargetPosX, c.target);
        // The offset eases a tenth of the way each step and never overshoots; within 0.02 of
        // the target it lands on it exactly.
        float before = X();
        int steps = 0;
        // The longest way here is 15, from 7.5 to -7.5. Losing a tenth per step, it falls below
        // 0.02 after about 63 steps, so 200 is reached only if the offset never settles.
        while (X() != c.target && steps < 200) {
            before = X();
            Step();
            ++steps;
            ASSERT_LE(std::fabs(X()), Player::kMaxPosX);
        }
        ASSERT_EQ(X(), c.target) << "never snapped onto " << c.target;
        // `before` is the offset ahead of the last step. Easing leaves nine tenths of its
        // distance, and that remainder is what was snapped away; it may not exceed kSnap, apart
        // from a little float error.
        EXPECT_LE(std::fabs(c.target - before) * 0.9f, Player::kSnap + 1e-5f) << "snapped from too far";
        // A remainder of zero would mean that the runner already stood on the target and no easing
        // was tested.
        EXPECT_GT(std::fabs(c.target - before) * 0.9f, 0.0f);
    }
}

TEST_F(PlayerTest, ARunOfLargeSideStepsPlaysTheTurnOnce) {
    Open(kStraight);
    Start();
    Step(3);
    // Other timers may already be waiting, so the count is compared with this baseline rather than
    // with zero.
    const std::size_t waiting = aim().Actions().PendingCount();
    player->TouchMove(7.5f);  // steps of 0.75, 0.675, 0.61, 0.55: four at 0.5 or more
    // Six steps take in the four large ones and two smaller ones; the fifth is about 0.49. A turn
    // requested anew on each large step would leave more than one extra timer.
    Step(6);
    EXPECT_EQ(aim().TurnDir, PlayerAimName::TurnRight);
    EXPECT_TRUE(aim().IsTurning);
    EXPECT_EQ(aim().Actions().PendingCount(), waiting + 1) << "one turn, one 0.5 s turn timer";
    EXPECT_GT(player->Model->localEulerAngles().y, 0.0f) << "the body yaws into the move";

    // The other way round plays the other turn.
    player->TouchMove(-15.0f);
    // The target jumps from 7.5 to -7.5 while the runner is near 3.5, so this step is about -1.1,
    // well beyond the 0.5 that calls for a turn.
    Step();
    EXPECT_EQ(aim().TurnDir, PlayerAimName::TurnLeft);
}

TEST_F(PlayerTest, FlashMovesAcrossAtOnceWithoutEasingOrTurn) {
    Open(kStraight);
    Start();
    Step(3);
    const std::size_t waiting = aim().Actions().PendingCount();
    const std::string turnDir = aim().TurnDir;
    player->SetPlayerFlashPosX(6.0f);
    EXPECT_EQ(X(), 6.0f) << "at once";
    // If the flash moved the offset but not the target, easing would pull the runner back during
    // these steps.
    Step(3);
    EXPECT_EQ(X(), 6.0f);
    EXPECT_EQ(player->TargetPosX, 6.0f);
    EXPECT_EQ(aim().TurnDir, turnDir) << "no turn action";
    EXPECT_EQ(aim().Actions().PendingCount(), waiting);
    // AngleTo180 brings the yaw into the half-turn range around zero, so a tiny negative yaw
    // stored as 359.999 still counts as straight.
    EXPECT_NEAR(engine::math::AngleTo180(player->Model->localEulerAngles().y), 0.0f, 1e-3f);
}

TEST_F(PlayerTest, AJumpOffTheLandingSpotsIsGivenUpAndTheNextJumpUsesItsOwnRamp) {
    // The second jump is shorter, so its curve is lower than the first's.
    Open({Ev("Road_Reset", 0), Ev("Road_Jump", 1.0f, 2.0f), Ev("Road_Reset", 3.0f), Ev("Road_Jump", 4.0f, 4.6f),
          Ev("Road_Reset", 8)});
    RoadCtr& road = *gc->RoadCtr;
    // A sideways offset off the first ramp's landing spots, and one on the second's (off the
    // first's too where the ramps allow it).
    float offFirst = NAN, onSecond = NAN;
    for (float x = -7.5f; x <= 7.5f; x += 0.25f) {
        if (std::isnan(offFirst) && !road.CheckJumpRoadPos(0, x)) offFirst = x;
        // The first spot on the second ramp is kept as a fallback. Any later one that also misses
        // the first ramp replaces it, so if such spots exist the last of them is used, otherwise
        // the fallback stays.
        if (road.CheckJumpRoadPos(1, x) && (std::isnan(onSecond) || !road.CheckJumpRoadPos(0, x))) onSecond = x;
    }
    ASSERT_FALSE(std::isnan(offFirst));
    ASSERT_FALSE(std::isnan(onSecond));
    Start();
    player->SetPlayerFlashPosX(offFirst);
    // The middle of the first jump's time, where a runner that had taken the ramp would be high
    // above the road.
    RunTo(1.5f);
    EXPECT_FALSE(player->IsJumping);
    EXPECT_EQ(player->jumpTimes(), 1) << "the missed ramp is passed over";
    EXPECT_FLOAT_EQ(Y(), 0.0f);

    player->SetPlayerFlashPosX(onSecond);
    RunTo(4.3f);
    EXPECT_TRUE(player->IsJumping);
    // The count grows when a ramp is left behind: at once for the missed one, but after landing
    // for one that is jumped. In mid-air it therefore still stands at 1.
    EXPECT_EQ(player->jumpTimes(), 1);
    // Half-way through its own 0.6 s jump; read on the first jump's curve it would be on the road.
    EXPECT_NEAR(Y(), 0.6f * 100.0f, 2.0f) << "the second jump follows its own curve";
    EXPECT_FLOAT_EQ(aim().ActionTime, 0.6f);

    RunTo(4.7f);
    EXPECT_FALSE(player->IsJumping);
    EXPECT_EQ(player->jumpTimes(), 2);
    EXPECT_NEAR(Y(), 0.0f, 1.0f) << "back on the road";
}

TEST_F(PlayerTest, AnUnknownRoadTagHoldsTheWalk) {
    struct Case {
        const char* tag;
        bool held;
    };
    for (const Case c : {Case{"Road_Turn", true}, Case{"Road_Ang360", false}}) {
        SCOPED_TRACE(c.tag);
        // Each case needs its own scene and chart, so the fixture is taken down and set up by
        // hand; the first round does so with the set-up the test framework made.
        TearDown();
        SetUp();
        Open({Ev("Road_Reset", 0), Ev(c.tag, 1.0f), Ev("Road_Break", 2.0f), Ev("Road_Jump", 3.0f, 3.6f),
              Ev("Road_Reset", 6)});
        player->SetPlayerFlashPosX(0.0f);
        Start();
        // Stay on a landing spot of the ramp, so only the walk decides whether it is jumped.
        float on = NAN;
        for (float x = -7.5f; x <= 7.5f && std::isnan(on); x += 0.25f)
            if (gc->RoadCtr->CheckJumpRoadPos(0, x)) on = x;
        player->SetPlayerFlashPosX(on);
        bool jumped = false;
        while (gc->MusicCurrentTime < 4.0f) {
            Step();
            // Collected over the whole run because the jump lasts from 3.0 to 3.6 s and is over
            // again when the loop ends at 4.0 s.
            jumped = jumped || player->IsJumping;
        }
        // Held, the walk has passed the first reset and stays before the unknown tag: 1. Otherwise
        // reset, angle, break and jump are passed by 4.0 s, which makes 4, with the reset at 6 s
        // still ahead.
        EXPECT_EQ(player->statusCheckNum(), c.held ? 1 : 4);
        EXPECT_EQ(gc->RoadCtr->passBreakRoad(), c.held ? 0 : 1) << "the break's effect";
        EXPECT_EQ(jumped, !c.held);
    }
}

TEST_F(PlayerTest, TheWinIsReportedOnceAndThenTheRunnerTakesTheEndPath) {
    Open({Ev("Road_Reset", 0), Ev("Road_Reset", 2.0f)});
    Start();
    RunTo(2.0f);
    EXPECT_TRUE(gc->GameFinish);
    EXPECT_TRUE(player->roadEndFlag());
    EXPECT_FALSE(gc->GameStartFlag);

    // A run restarted by hand at the end must not win again.
    gc->GameFinish = false;
    gc->GameStartFlag = true;
    const auto& end = gc->RoadCtr->EndRoadSplineSampleList;
    ASSERT_GT(end.size(), 3u);
    // RunTo may already have used some samples of the end piece, so the comparison picks up at the
    // runner's own index. From there the runner moves on by one sample per step.
    for (std::size_t k = static_cast<std::size_t>(player->endRoadNum()); k < end.size(); ++k) {
        Step();
        EXPECT_NEAR(glm::distance(player->node()->position(), end[k].position), 0.0f, 1e-3f) << "sample " << k;
    }
    EXPECT_FALSE(gc->GameFinish) << "the win is reported once";
    const glm::vec3 last = player->node()->position();
    Step(3);
    EXPECT_EQ(player->endRoadNum(), static_cast<int>(end.size()));
    EXPECT_EQ(player->node()->position(), last) << "stops at the end of the end piece";

    // A replay makes a fresh runner at the start of the walk.
    engine::Weak<engine::Node> old = gc->PlayerTransform.get();
    gc->GameRePlay();
    Step();
    EXPECT_FALSE(old) << "the earlier runner is gone";
    ASSERT_TRUE(gc->PlayerPlayer);
    EXPECT_FALSE(gc->PlayerPlayer->roadEndFlag());
    EXPECT_EQ(gc->PlayerPlayer->statusCheckNum(), 0);
}

TEST_F(PlayerTest, ACrashBlinksTheBodyAndOffersRevival1Point7SecondsLater) {
    Open(kStraight);
    Start();
    RunTo(1.0f);
    auto* runner = gc->PlayerTransform->GetComponent<BarrierRunner>();
    ASSERT_NE(runner, nullptr) << "barriers find the runner";
    runner->CrashBarrier();
    EXPECT_FALSE(gc->GameStartFlag);
    EXPECT_FALSE(gc->allowTouch());
    EXPECT_EQ(music.pauses, 1);
    EXPECT_EQ(aim().TurnDir, PlayerAimName::Death);
    ASSERT_NE(player->stunnedCirclingStars(), nullptr);
    EXPECT_TRUE(player->stunnedCirclingStars()->activeSelf());
    const float crashedAt = gc->MusicCurrentTime;
    const glm::vec3 stoodAt = player->node()->position();

    // Sampled mid-way between the blink edges at 0.5, 0.8, 1.1, 1.4 and the offer at 1.7 s.
    struct Sample {
        int frames;
        bool bodyShown;
        int pauses;
    };
    // `frames` counts from the crash, so each round steps just the difference to the previous
    // sample. With steps of 0.02 s, frame 35 is 0.7 s, inside the first hidden stretch from 0.5 to
    // 0.8 s, and frame 90 is 1.8 s, just after the offer, where the second pause shows up.
    int at = 0;
    for (const Sample s : {Sample{20, true, 1}, Sample{35, false, 1}, Sample{50, true, 1}, Sample{65, false, 1},
                           Sample{80, true, 1}, Sample{90, true, 2}}) {
        Step(s.frames - at);
        at = s.frames;
        SCOPED_TRACE(s.frames);
        for (const char* part : {"body", "hair", "head"}) EXPECT_EQ(Part(part)->enabled(), s.bodyShown) << part;
        EXPECT_EQ(music.pauses, s.pauses) << "the revival offer pauses the music";
    }
    EXPECT_FLOAT_EQ(gc->MusicCurrentTime, crashedAt) << "the clock stood still";
    // The position is compared exactly: with the start flag down the runner may not creep on or
    // ease sideways at all.
    EXPECT_EQ(player->node()->position(), stoodAt);

    // A revival puts the runner on the given offset and shows the body again.
    player->GameRevival(-2.0f);
    // Read without a step in between, so the offset has to be set directly and not eased towards.
    EXPECT_EQ(X(), -2.0f);
    EXPECT_EQ(player->RevivalLocalPosX, -2.0f);
    EXPECT_FALSE(player->stunnedCirclingStars()->activeSelf());
    EXPECT_TRUE(Part("body")->enabled());
}

TEST_F(PlayerTest, TheRunnerIsTheChosenRoleWearingTheChosenSkin) {
    struct Case {
        int role, skin;
        const char *body, *hair, *head;
    };
    for (const Case c : {Case{0, 0, "Nova_Body_Classic", "Nova_Hair_Classic", "Nova_Head_Classic"},
                         Case{2, 3, "Iris_Body_Prism", "Iris_Hair_Prism", "Iris_Head_Prism"}}) {
        SCOPED_TRACE(c.body);
        TearDown();
        SetUp();
        // The choice is written after SetUp and before Open, because the runner is made from it
        // while the scene starts up.
        DataManager::Instance().UserData.roleNum = c.role;
        DataManager::Instance().UserData.skinNum = c.skin;
        Open(kStraight);
        EXPECT_EQ(gc->PlayerTransform->name(), "Player" + std::to_string(c.role));
        EXPECT_EQ(gc->PlayerTransform->parent(), gc->Game3D.get());
        EXPECT_EQ(Part("body")->material().name(), c.body);
        EXPECT_EQ(Part("hair")->material().name(), c.hair);
        EXPECT_EQ(Part("head")->material().name(), c.head);
        EXPECT_FALSE(player->wing()->activeSelf());
    }
}

TEST_F(PlayerTest, AScorePopsUpAboveTheRunner) {
    Open(kStraight);
    Start();
    // An offset away from the centre shows that the score follows the runner's sideways position:
    // the root itself does not carry it, so the text's local x must be -2.
    player->SetPlayerFlashPosX(-2.0f);
    RunTo(1.0f);
    gc->ShowScore(100);
    engine::Node* root = player->node();
    GameScoreText* text = nullptr;
    // Looks at the root's direct children alone and stops at the first score text, which is where
    // the popup is expected to hang.
    for (std::size_t i = 0; i < root->childCount() && !text; ++i) text = root->child(i)->GetComponent<GameScoreText>();
    ASSERT_NE(text, nullptr) << "the score text goes under the runner";
    engine::Node* pop = text->node();
    EXPECT_EQ(text->label()->text, "100");
    const glm::vec3 at = pop->localPosition();
    EXPECT_NEAR(at.x, -2.0f, 1e-4f);
    EXPECT_NEAR(at.y, Y() + 2.0f, 1e-3f) << "2 units above the runner";
    EXPECT_NEAR(at.z, 0.0f, 1e-4f);
    EXPECT_EQ(gc->Score, 100);
}

// Stands in for a tile: records what the runner's body reported to it.
class RecordingTile final : public TempoBase {
public:
    // Reports are counted and nothing else is done, so a case can tell a contact from an exit
    // without real tile behaviour.
    void CheckPos() override { ++checks; }
    void CheckExitPos() override { ++exits; }
    int checks = 0, exits = 0;
};

TEST_F(PlayerTest, ContactsReachTheTileTheVolumeBelongsTo) {
    Open(kStraight);
    auto* body = player->Model->GetComponent<PlayerCollider>();
    ASSERT_NE(body, nullptr);
    enum class Report { Enter, Stay, Exit };
    struct Case {
        const char* tag;
        bool onParent;  // the tile sits on the volume's parent, not on the volume itself
        Report report;
        int checks, exits;
    };
    // The tag decides which contact counts and where the tile is looked for. TempoCommon reports
    // on entering, to a tile on the volume itself; TempoTr reports while staying and on leaving,
    // to a tile on the volume's parent. A TempoTr volume with the tile on itself therefore reaches
    // nobody, and neither does an untagged one.
    const Case cases[] = {
        {"TempoCommon", false, Report::Enter, 1, 0}, {"TempoCommon", false, Report::Stay, 0, 0},
        {"TempoCommon", false, Report::Exit, 0, 0},  {"TempoTr", true, Report::Enter, 0, 0},
        {"TempoTr", true, Report::Stay, 1, 0},       {"TempoTr", true, Report::Exit, 0, 1},
        {"TempoTr", false, Report::Stay, 0, 0},      {"Untagged", false, Report::Enter, 0, 0},
    };
    bool started = false;
    // The same table runs twice: before the start no contact may reach a tile, whatever its tag,
    // and during the run the expected counts apply.
    for (bool going : {false, true}) {
        if (going && !started) {
            Start();
            started = true;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.tag) + (going ? " running" : " before the start"));
            engine::Node* owner = engine::Node::Create("tile");
            engine::Node* volumeNode = c.onParent ? engine::Node::Create("volume", owner) : owner;
            volumeNode->SetTag(c.tag);
            auto* volume = volumeNode->AddComponent<engine::BoxCollider>();
            auto* tile = owner->AddComponent<RecordingTile>();
            // The contact callbacks are called by hand, so the result does not depend on the
            // physics step or on where the volumes lie.
            if (c.report == Report::Enter) body->OnTriggerEnter(*volume);
            if (c.report == Report::Stay) body->OnTriggerStay(*volume);
            if (c.report == Report::Exit) body->OnTriggerExit(*volume);
            EXPECT_EQ(tile->checks, going ? c.checks : 0);
            EXPECT_EQ(tile->exits, going ? c.exits : 0);
        }
    }
}

TEST_F(PlayerTest, TheSceneryTrackSwitchesTheRunnersEffectsDuringTheRun) {
    Open(kStraight, {Ev("Sence_Pre", 0), Ev("Sence_Ref", 2), Ev("Sence_Tra", 5, 6), Ev("Sence_Tra", 7),
                     Ev("Sence_Ref", 8), Ev("Sence_Ver", 10)});
    engine::ParticleEmitter* vfx = player->vfxRefParticle();
    engine::ParticleEmitter* tra = player->sceneTraParticle();
    ASSERT_NE(vfx, nullptr);
    ASSERT_NE(tra, nullptr);
    // Effects may have played while the scene was starting, so starts are counted from here.
    const int vfxStarts = vfx->playCount();
    const int traStarts = tra->playCount();
    // An emitter can be playing under a hidden node, so both conditions are needed for an effect
    // the player can see.
    const auto on = [](engine::ParticleEmitter* fx) { return fx->isPlaying() && fx->node()->activeInHierarchy(); };
    Start();
    struct Case {
        float clock;
        bool vfx, tra;
        int vfxStarts, traStarts;  // starts so far
        const char* what;
    };
    const Case cases[] = {
        {1.0f, false, false, 0, 0, "a plain stretch"},
        {2.5f, true, false, 1, 0, "a special stretch carries Vfx_Ref"},
        {4.9f, true, false, 1, 0, "started once for the whole stretch"},
        {5.5f, false, true, 1, 1, "a transition drops it and carries its own while it lasts"},
        {6.5f, false, false, 1, 1, "the transition is over"},
        {7.5f, false, false, 1, 1, "a transition without length leaves its effect off"},
        {9.0f, true, false, 2, 1, "the next special stretch"},
        {11.0f, false, false, 2, 1, "a view stretch ends it"},
    };
    // The clock only moves forward, so the cases are in rising order and their start counts add
    // up. From 2.5 to 4.9 s the count stays at 1, and it becomes 2 when the event at 8 s begins a
    // new special stretch.
    for (const Case& c : cases) {
        RunTo(c.clock);
        EXPECT_EQ(on(vfx), c.vfx) << c.what << " at " << gc->MusicCurrentTime;
        EXPECT_EQ(on(tra), c.tra) << c.what << " at " << gc->MusicCurrentTime;
        EXPECT_EQ(vfx->playCount() - vfxStarts, c.vfxStarts) << c.what;
        EXPECT_EQ(tra->playCount() - traStarts, c.traStarts) << c.what;
    }
    // All six scenery events have been passed, including the transition without length.
    EXPECT_EQ(gc->sceneCtr()->currentNum(), 6);
}

TEST_F(PlayerTest, SceneryEffectsStartOnceAndStopHidden) {
    Open(kStraight);
    struct Case {
        std::function<void(bool)> show;
        engine::ParticleEmitter* fx;
    };
    Player* p = player;
    // Both effects have to keep the same rules, so each switch is paired with its emitter and run
    // through one sequence. No run is started, as the switches are called directly.
    const Case cases[] = {{[p](bool on) { p->ShowScene_TraParticle(on); }, p->sceneTraParticle()},
                          {[p](bool on) { p->ShowVfx_RefParticle(on); }, p->vfxRefParticle()}};
    for (const Case& c : cases) {
        engine::ParticleEmitter* fx = c.fx;
        ASSERT_NE(fx, nullptr);
        const int starts = fx->playCount();
        c.show(true);
        c.show(true);
        EXPECT_EQ(fx->playCount(), starts + 1) << "a playing effect is not restarted";
        EXPECT_TRUE(fx->isPlaying());
        c.show(false);
        EXPECT_FALSE(fx->isPlaying());
        EXPECT_FALSE(fx->node()->activeInHierarchy());
        // Hiding has switched the node off as well, so showing must bring it back in addition to
        // starting the emitter again.
        c.show(true);
        EXPECT_EQ(fx->playCount(), starts + 2) << "a stopped effect starts again";
        EXPECT_TRUE(fx->node()->activeInHierarchy());
    }
}

}  // namespace
}  // namespace lumo
