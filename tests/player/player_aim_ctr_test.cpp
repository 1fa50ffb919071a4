/*
 * Exercises the runner's action controller without a game scene: requests go in by name, the
 * engine is stepped, and the outcome is read from the controller's priority and last action, the
 * animator's state and the calls a fake runner recorded. The fixture keeps a GameController
 * outside the scene for its flags and clock, and MakeRunner builds a body, an animator and an
 * initialised controller on top of it. A request sets priority and TurnDir at once, while the
 * animator changes state in a later step, so the tests step before reading that state. Clip ends
 * arrive with time and give the priority back.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/runner_clips.h"
#include "engine/random/random.h"
#include "framework/core/event_center.h"
#include "player/player_aim_ctr.h"
#include "run/game_controller.h"
#include "test_support.h"

namespace lumo {
namespace {

// Stands in for the runner: records what the action controller asks of it.
struct FakeRunner final : engine::Component, IPlayerAimHost {
    std::vector<bool> wings, skating;
    void SetWingActive(bool active) override { wings.push_back(active); }
    void SetRole_SkatingParticle(bool active) override { skating.push_back(active); }
};

class PlayerAimCtrTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Random::Seed(7);
        // Outside the scene: its fields are read, its hooks never run.
        controllerHolder = engine::Node::CreateDetached("GameController");
        game = controllerHolder->AddComponent<GameController>();
    }
    void TearDown() override {
        // Runners hold a plain pointer to the component in controllerHolder, so the holder is
        // released after the base class has finished its teardown.
        EngineTest::TearDown();
        controllerHolder.reset();
    }

    // A runner root with the body's animator under "PlayerX/PlayerY/Model".
    PlayerAimCtr* MakeRunner(std::shared_ptr<engine::RuntimeAnimatorController> controller = nullptr) {
        auto root = engine::Node::CreateDetached("Runner");
        auto* model = engine::Node::Create("Model", engine::Node::Create("PlayerY", engine::Node::Create("PlayerX", root.get())));
        engine::BuildRunnerRig(*model);
        animator = model->AddComponent<engine::Animator>();
        animator->SetRuntimeAnimatorController(controller ? controller : engine::BuildRunnerAnimatorController());
        runner = root->AddComponent<FakeRunner>();
        auto* aim = root->AddComponent<PlayerAimCtr>();
        eng().scene().Adopt(std::move(root));
        aim->GameController = game;
        // Init comes last, once the animator has its clips and the controller its game. A test
        // that changes the controller's inputs afterwards, such as the action track, has to call
        // it again.
        aim->Init();
        return aim;
    }
    // Rounds to the nearest whole number of fixed steps. Without the 0.5 a float quotient such as
    // 29.99 would be cut to 29 steps, and a clip end expected within the wait could be missed.
    void Seconds(float s) { Step(static_cast<int>(s / engine::Time::kFixedStep + 0.5f)); }

    // Owns the node that carries `game`. The three plain pointers below own nothing, and
    // `animator` and `runner` refer to the runner of the latest MakeRunner call.
    std::unique_ptr<engine::Node> controllerHolder;
    GameController* game = nullptr;
    engine::Animator* animator = nullptr;
    FakeRunner* runner = nullptr;
};

// Some requests have several variants, so a test names the accepted states instead of a single
// one.
bool OneOf(const std::string& v, const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (v == n) return true;
    return false;
}

TEST_F(PlayerAimCtrTest, PrioritiesDecideWhichRequestPlays) {
    using Request = std::function<void(PlayerAimCtr&)>;
    const auto aim = [](const char* n) { return Request([n](PlayerAimCtr& a) { a.PlayPlayerAim(n); }); };
    const auto tempo = [](const char* n) { return Request([n](PlayerAimCtr& a) { a.PlayTempoAim(n); }); };
    const auto turn = [](const char* n) { return Request([n](PlayerAimCtr& a) { a.PlayerTurn(n); }); };
    const Request revival = [](PlayerAimCtr& a) { a.ShowRevivalAim(); };
    const Request pause = [](PlayerAimCtr& a) { a.GamePause(); };
    struct Case {
        const char* what;
        std::vector<Request> requests;
        std::vector<std::string> playing;  // what the animator ends up in
        int priority;
    };
    // A request plays when its priority is at least the current one. A turn has 1, a hit 3 and
    // death 6: the hit replaces the turn as 3 >= 1, the turn loses to the hit as 1 < 3. Revival
    // and pause set the priority back to 0, which is why a hit gets through after a revival
    // although death came first.
    const std::vector<Case> cases = {
        {"a hit during a turn plays", {turn("TurnLeft"), tempo("Tempo_p")}, {"Run_p_00", "Run_p_01"}, 3},
        {"a turn during a hit does not", {tempo("Tempo_f"), turn("TurnRight")}, {"Run_f_00", "Run_f_01"}, 3},
        {"death blocks hits, turns and starts", {aim("Death"), tempo("Tempo_sf"), turn("TurnLeft"), aim("Start")}, {"Death"}, 6},
        {"a revival frees death", {aim("Death"), revival}, {"Revival1", "Revival2"}, 0},
        {"a hit plays after a revival", {aim("Death"), revival, tempo("Tempo_p")}, {"Run_p_00", "Run_p_01"}, 3},
        {"a pause frees death", {aim("Death"), pause}, {"Idle"}, 0},
        {"an unknown name changes nothing", {aim("Run"), aim("NoSuchAction")}, {"Run"}, 4},
        {"a tile kind without an action changes nothing", {aim("Start"), tempo("Tempo_n"), tempo("Tempo_fff")}, {"Start"}, 0},
        {"the level test names play their level", {aim("等级4"), aim("等级3")}, {"Run"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerAimCtr* a = MakeRunner();
        for (const Request& r : c.requests) {
            r(*a);
            Step();  // the animator takes the trigger
        }
        EXPECT_TRUE(OneOf(std::string(animator->currentStateName()), c.playing)) << animator->currentStateName();
        EXPECT_EQ(a->curAimPriority, c.priority);
        // Each case gets a fresh runner; the old one is destroyed and a step is run first, so no
        // priority or half-played clip carries over into the next case.
        eng().Destroy(a->node());
        Step();
    }
}

TEST_F(PlayerAimCtrTest, ClipEndsReleaseThePriorityAndTheTurnDirection) {
    PlayerAimCtr* a = MakeRunner();
    a->PlayerTurn("TurnLeft");
    EXPECT_TRUE(a->IsTurning);
    EXPECT_EQ(a->TurnDir, "TurnLeft");
    a->PlayTempoAim("Tempo_p");  // 3 >= 1: replaces the turn
    Step();
    a->PlayerTurn("TurnRight");  // 1 < 3: ignored while the hit plays
    EXPECT_EQ(a->curAimPriority, 3);
    // The turn requested during the hit must not be queued either: once the hit is over, the
    // priority is 0 and no turn is under way.
    Seconds(0.6f);  // the hit clip (0.5 s) has ended
    EXPECT_EQ(a->curAimPriority, 0);
    EXPECT_FALSE(a->IsTurning);
    a->PlayerTurn("TurnRight");
    Step();
    EXPECT_EQ(animator->currentStateName(), "TurnRight");
    Seconds(1.0f);
    EXPECT_EQ(a->curAimPriority, 0);
    EXPECT_EQ(a->TurnDir, "") << "the steering may turn the same way again";
}

TEST_F(PlayerAimCtrTest, FlightShowsTheWingsAndKeepsItsPriorityUntilLanding) {
    PlayerAimCtr* a = MakeRunner();
    a->PlayPlayerAim("RunToFly");
    // The wings belong to a moment inside the take-off clip, not to its start or end: still
    // untouched at 0.4 s, shown by 0.6 s, while isFlying turns true after the full clip.
    Seconds(0.4f);
    EXPECT_TRUE(runner->wings.empty());
    Seconds(0.2f);
    EXPECT_EQ(runner->wings, std::vector<bool>{true});
    EXPECT_FALSE(a->isFlying());
    Seconds(0.6f);  // the 1 s take-off has ended
    EXPECT_TRUE(a->isFlying());
    EXPECT_EQ(a->curAimPriority, 5);
    // With priority 3 against the flight's 5 a hit would normally be ignored. In flight it is let
    // through as the flying variant, and TurnDir then names that variant.
    a->PlayTempoAim("Tempo_p");
    Step();
    EXPECT_EQ(animator->currentStateName(), "Fly_p");
    a->PlayerTurn("TurnLeft");
    EXPECT_EQ(a->TurnDir, "Fly_p") << "no turns in flight";

    a->PlayPlayerAim("FlyToRun");
    Seconds(1.2f);  // the landing clip (1 s) has ended, the wings stay a little longer
    EXPECT_FALSE(a->isFlying());
    EXPECT_EQ(a->curAimPriority, 0);
    EXPECT_EQ(runner->wings, std::vector<bool>{true});
    // Hiding is timed apart from the landing clip: it falls between 1.2 s and 2.2 s after the
    // landing request, later than the end of the flight state.
    Seconds(1.0f);
    EXPECT_EQ(runner->wings, (std::vector<bool>{true, false}));
    a->PlayTempoAim("Tempo_p");
    EXPECT_TRUE(OneOf(a->TurnDir, {"Run_p_00", "Run_p_01"}));
}

TEST_F(PlayerAimCtrTest, ClipEndEventsStayOnThisRunnersCopies) {
    auto shared = engine::BuildRunnerAnimatorController();
    MakeRunner(shared);
    for (const auto& clip : shared->animationClips())
        EXPECT_TRUE(clip->events().empty()) << clip->name() << " is shared with other runners";
    // Guards the loop above against passing for the wrong reason, since clips without events would
    // also be found if Init had bound nothing at all.
    bool bound = false;
    for (const auto& clip : animator->runtimeAnimatorController()->animationClips())
        if (clip->name() == "TurnLeft") bound = !clip->events().empty();
    EXPECT_TRUE(bound);
}

TEST_F(PlayerAimCtrTest, ABodyOutlivingItsControllerPlaysOnWithoutItsBindings) {
    PlayerAimCtr* a = MakeRunner();
    a->PlayerTurn("TurnLeft");
    Step();
    // Destroys the component alone; the node and its animator live on, so the turn clip still
    // reaches its end and the animator has to return to Run by itself.
    eng().Destroy(a);
    Seconds(1.5f);  // the turn clip ends with nobody to tell
    EXPECT_EQ(animator->currentStateName(), "Run");
}

TEST_F(PlayerAimCtrTest, TrailsAndJumpsStretchTheirClipsOverTheirTime) {
    struct Case {
        const char* request;
        float actionTime;
        float clipSeconds;  // how long the chosen clip should take
    };
    const Case cases[] = {
        {"Tempo_tr", 2.0f * 1.667f, 2.0f * 1.667f},
        {"Tempo_tr", 0.5f, 0.5f},
        {"Road_Jump", 1.0f, 0.5f},
        {"Road_Jump", 2.5f, 2.0f},
    };
    // Playing time is clip length divided by speed. A trail fills the whole ActionTime, whereas a
    // jump gets ActionTime less a 0.5 s lead-in: 2.5 s leaves 2.0 s for the clip, 1.0 s leaves 0.5
    // s.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " over " + std::to_string(c.actionTime));
        PlayerAimCtr* a = MakeRunner();
        a->ActionTime = c.actionTime;
        a->PlayTempoAim(c.request);
        Step();
        const float speed = animator->GetFloat("speed");
        ASSERT_TRUE(animator->currentClip());
        EXPECT_EQ(animator->currentStateName(), a->TurnDir);
        EXPECT_NEAR(animator->currentClip()->length() / speed, c.clipSeconds, 1e-3f);
        eng().Destroy(a->node());
        Step();
    }
    // A trail twice the clip's length plays at half speed, as the tiles expect.
    PlayerAimCtr* a = MakeRunner();
    a->ActionTime = 3.334f;
    a->PlayTempoAim("Tempo_tr");
    EXPECT_NEAR(animator->GetFloat("speed"), 0.5f, 1e-4f);
    // A jump no longer than its lead-in must not give an infinite or backward clip.
    a->curAimPriority = 0;
    // Here 0.5 s less the 0.5 s lead-in leaves 0 s, and the clip length divided by zero would be
    // the speed.
    a->ActionTime = 0.5f;
    a->PlayTempoAim("Road_Jump");
    EXPECT_GT(animator->GetFloat("speed"), 0.0f);
    EXPECT_TRUE(std::isfinite(animator->GetFloat("speed")));
}

TEST_F(PlayerAimCtrTest, TheActionTrackTakesOneEventPerStepWhenTheClockReachesIt) {
    PlayerAimCtr* a = MakeRunner();
    auto track = std::make_shared<MusicPointList>();
    for (const char* tag : {"Dance_State", "Act_Unknown", "Act_Fly"}) {
        MusicPoint p;
        p.tag = tag;
        p.startTime = 1.0f;
        p.endTime = 2.0f;
        track->push_back(p);
    }
    a->ActionPointList = track;
    // MakeRunner has already run Init without a track; the second call takes up the list just
    // assigned.
    a->Init();

    a->CheckScenePoint();  // the run has not started
    game->GameStartFlag = true;
    game->MusicCurrentTime = 0.9f;
    a->CheckScenePoint();
    EXPECT_EQ(a->passSceneNum(), 0);
    // All three events are due at 1.0 s, yet each call handles one of them, so three calls are
    // needed. The count also moves on for the unknown tag, or the flight behind it would never be
    // reached. A fourth call at the end of the list leaves the count at 3.
    game->MusicCurrentTime = 1.0f;
    a->CheckScenePoint();
    EXPECT_EQ(a->passSceneNum(), 1);
    EXPECT_EQ(a->TurnDir, "Dancing");
    a->CheckScenePoint();
    EXPECT_EQ(a->passSceneNum(), 2);
    EXPECT_EQ(a->TurnDir, "Dancing") << "an unknown tag is stepped over";
    a->CheckScenePoint();
    EXPECT_EQ(a->TurnDir, "RunToFly");
    a->CheckScenePoint();
    EXPECT_EQ(a->passSceneNum(), 3);

    Seconds(0.9f);
    EXPECT_EQ(a->TurnDir, "RunToFly");
    Seconds(0.2f);  // the flight lasts endTime - startTime
    EXPECT_EQ(a->TurnDir, "FlyToRun");
}

TEST_F(PlayerAimCtrTest, EventsRequestActions) {
    PlayerAimCtr* a = MakeRunner();
    // No step lies between notice and check: the controller must act while the event is being
    // delivered.
    framework::EventCenter::Instance().Notice(framework::EventID::PlayTempoAim, "Tempo_sf");
    EXPECT_TRUE(OneOf(a->TurnDir, {"Run_sf_00", "Run_sf_01", "Run_sf_02", "Run_sf_03"}));
    framework::EventCenter::Instance().Notice(framework::EventID::PlayAnimation, "Death");
    EXPECT_EQ(a->TurnDir, "Death");
}

TEST_F(PlayerAimCtrTest, IdleVariationPlaysOnlyWhileTheRunGoes) {
    PlayerAimCtr* a = MakeRunner();
    a->StartGame();
    // More than twice the longest wait, so a variation that ignored the start flag would have
    // shown by now.
    Seconds(30.0f);
    EXPECT_EQ(a->TurnDir, "Start") << "nothing varies before the first touch";
    game->GameStartFlag = true;
    Seconds(15.0f);  // every wait is at most 14 s
    EXPECT_TRUE(OneOf(a->TurnDir, {"Run_State_00", "Run_State_01"})) << a->TurnDir;
    // The sparks follow "Run_State_00" only and stop with anything else.
    EXPECT_FALSE(runner->skating.empty());
    // TurnDir keeps its name after the clip has ended, so the name alone does not tell whether the
    // variation still plays. Priority 2 does, and the last recorded call must agree with both
    // together.
    EXPECT_EQ(runner->skating.back(), a->TurnDir == "Run_State_00" && a->curAimPriority == 2);
}

TEST_F(PlayerAimCtrTest, ABodyWithoutAnAnimatorKeepsThePriorities) {
    auto root = engine::Node::CreateDetached("Runner");
    engine::Node::Create("Model", engine::Node::Create("PlayerY", engine::Node::Create("PlayerX", root.get())));
    auto* a = root->AddComponent<PlayerAimCtr>();
    eng().scene().Adopt(std::move(root));
    a->Init();
    a->PlayPlayerAim("Death");
    a->ActionTime = 1.0f;
    // The jump has a lower priority than death and is refused even though no animator could play
    // either of them; with no clip to measure, the request must still return normally.
    a->PlayTempoAim("Road_Jump");
    Step();
    EXPECT_EQ(a->TurnDir, "Death");
    EXPECT_EQ(a->animator(), nullptr);
}

}  // namespace
}  // namespace lumo
