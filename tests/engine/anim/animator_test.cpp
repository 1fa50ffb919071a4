#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/builtin/builtin_components.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"
#include "engine/anim/anim_test_support.h"
#include "test_helpers.h"
#include "test_support.h"

namespace {

using engine::AnimationClipPtr;
using engine::Animator;
using engine::AnimatorController;
using engine::AnimatorTransition;
using lumo::test::ArmClip;
using lumo::test::EventRecorder;

float ArmAngle(const engine::Node& root) { return engine::math::Angle(root.Find("Arm")->localRotation(), glm::quat(1, 0, 0, 0)); }

// A detached rig with an animator and an event recorder on its root; steps are driven by hand.
struct Rig {
    std::unique_ptr<engine::Node> root = engine::Node::CreateDetached("Model");
    engine::Node* arm = engine::Node::Create("Arm", root.get());
    Animator* animator = root->AddComponent<Animator>();
    EventRecorder* recorder = root->AddComponent<EventRecorder>();
};

TEST(Animator, FiresEachEventOnceWhenCrossedIncludingStartEndAndLoopWrap) {
    auto once = ArmClip("Once", 1.0f);
    once->SetEvents({{0.0f, "Begin", 0}, {0.5f, "Half", 0}, {1.0f, "End", 0}});
    auto loop = ArmClip("Loop", 1.0f, true);
    loop->SetEvents({{0.0f, "Top", 0}, {1.0f, "Bottom", 0}});
    auto controller = std::make_shared<AnimatorController>("Test");
    controller->AddState("Once", once);
    controller->AddState("Loop", loop);

    Rig rig;
    rig.animator->SetRuntimeAnimatorController(controller);
    rig.animator->Advance(0.0f);
    EXPECT_EQ(std::vector<std::string>{"Begin"}, rig.recorder->names());
    rig.animator->Advance(0.5f);  // lands exactly on "Half"
    rig.animator->Advance(0.25f);
    EXPECT_EQ((std::vector<std::string>{"Begin", "Half"}), rig.recorder->names());
    rig.animator->Advance(0.25f);  // exactly normalised 1
    rig.animator->Advance(0.5f);   // held at the end: nothing more
    EXPECT_EQ((std::vector<std::string>{"Begin", "Half", "End"}), rig.recorder->names());
    EXPECT_FLOAT_EQ(90.0f, ArmAngle(*rig.root));

    rig.recorder->calls.clear();
    rig.animator->Play("Loop");
    for (int i = 0; i < 10; ++i) rig.animator->Advance(0.25f);  // two and a half cycles
    EXPECT_EQ((std::vector<std::string>{"Top", "Bottom", "Top", "Bottom", "Top"}), rig.recorder->names());
    EXPECT_NEAR(45.0f, ArmAngle(*rig.root), 1e-3);
    EXPECT_FLOAT_EQ(2.5f, rig.animator->normalizedTime());

    // A step longer than a cycle reports each event once rather than flooding.
    rig.recorder->calls.clear();
    rig.animator->Advance(3.7f);
    EXPECT_EQ((std::vector<std::string>{"Top", "Bottom"}), rig.recorder->names());
}

// Fixed steps of 0.02 s add up to a time a hair short of 0.5 that rounds to the end as a float:
// the clip must not be left before its end event has fired.
TEST(Animator, AnEndEventFiresBeforeTheExitTimeLeavesTheClip) {
    auto controller = std::make_shared<AnimatorController>("Test");
    auto hit = ArmClip("Hit", 0.5f);
    hit->AddEvent({0.5f, "End", 0});
    controller->AddState("Hit", hit);
    controller->AddState("Run", ArmClip("Run", 1.0f, true));
    controller->AddTransition("Hit", {"Run", "", true, 1.0f, 0.0f});
    Rig rig;
    rig.animator->SetRuntimeAnimatorController(controller);
    for (int i = 0; i < 30 && rig.animator->IsInState("Hit"); ++i) rig.animator->Advance(0.02f);
    EXPECT_TRUE(rig.animator->IsInState("Run"));
    EXPECT_EQ(rig.recorder->names(), std::vector<std::string>{"End"});
}

TEST(Animator, TriggersExitTimesAndTheSpeedParameter) {
    auto controller = std::make_shared<AnimatorController>("Test");
    controller->AddState("Idle", ArmClip("Idle", 1.0f, true));
    controller->AddState("Jump", ArmClip("Jump", 1.0f));
    controller->AddState("Land", ArmClip("Land", 0.5f));
    controller->AddAnyStateTransition({"Jump", "Jump"});
    controller->AddTransition("Jump", {"Land", "", true, 1.0f, 0.0f});
    controller->AddTransition("Land", {"Idle", "", true, 1.0f, 0.0f});
    controller->SetSpeedParameter("Jump", "speed");

    Rig rig;
    Animator& a = *rig.animator;
    a.SetRuntimeAnimatorController(controller);
    EXPECT_EQ("Idle", a.currentStateName());

    // A reset trigger does nothing; a set one is taken once.
    a.SetTrigger("Jump");
    a.ResetTrigger("Jump");
    a.Advance(0.1f);
    EXPECT_EQ("Idle", a.currentStateName());
    a.SetTrigger("Jump");
    a.Advance(0.1f);
    EXPECT_EQ("Jump", a.currentStateName());
    EXPECT_FALSE(a.IsTriggerSet("Jump"));

    // speed 0.5 stretches the 1 s clip over 2 s.
    a.SetFloat("speed", 0.5f);
    a.Advance(1.0f);
    EXPECT_EQ("Jump", a.currentStateName());
    EXPECT_FLOAT_EQ(0.5f, a.normalizedTime());
    a.Advance(1.0f);
    EXPECT_EQ("Land", a.currentStateName());
    a.Advance(0.5f);
    EXPECT_EQ("Idle", a.currentStateName());

    // Any-state triggers restart the state even when it is the current one.
    a.SetTrigger("Jump");
    a.Advance(0.0f);
    a.Advance(0.25f);
    a.SetTrigger("Jump");
    a.Advance(0.0f);
    EXPECT_EQ("Jump", a.currentStateName());
    EXPECT_FLOAT_EQ(0.0f, a.normalizedTime());

    // Parameters the controller lacks are refused by name and change nothing.
    lumo::test::LogCapture log;
    a.SetTrigger("Fly");
    a.SetFloat("sped", 3.0f);
    a.Play("Nowhere");
    EXPECT_NE(std::string::npos, log.text().find("no trigger 'Fly'"));
    EXPECT_NE(std::string::npos, log.text().find("no float 'sped'"));
    EXPECT_NE(std::string::npos, log.text().find("no state 'Nowhere'"));
    EXPECT_EQ("Jump", a.currentStateName());
    EXPECT_FLOAT_EQ(0.5f, a.GetFloat("speed"));

    // A new controller starts over: default state, default parameters.
    a.SetRuntimeAnimatorController(controller);
    EXPECT_EQ("Idle", a.currentStateName());
    EXPECT_FLOAT_EQ(1.0f, a.GetFloat("speed"));
}

TEST(Animator, CrossFadeBlendsAndTheFadedStateStaysSilent) {
    auto turn = ArmClip("Turn", 1.0f);
    turn->AddEvent({1.0f, "TurnEnd", 0});
    auto still = std::make_shared<engine::AnimationClip>("Still", 1.0f, true);  // animates nothing
    auto controller = std::make_shared<AnimatorController>("Test");
    controller->AddState("Turn", turn);
    controller->AddState("Still", still);

    Rig rig;
    rig.arm->SetLocalPosition({1, 2, 3});
    rig.animator->SetRuntimeAnimatorController(controller);
    rig.animator->Advance(0.9f);
    EXPECT_NEAR(81.0f, ArmAngle(*rig.root), 1e-3);

    rig.animator->CrossFade("Still", 0.4f);
    EXPECT_TRUE(rig.animator->IsInTransition());
    rig.animator->Advance(0.2f);  // Turn passes its end while fading out: no "TurnEnd"
    EXPECT_TRUE(rig.recorder->calls.empty());
    EXPECT_NEAR(45.0f, ArmAngle(*rig.root), 1e-2);  // halfway from 90 (Turn held at its end) to rest
    rig.animator->Advance(0.2f);
    EXPECT_FALSE(rig.animator->IsInTransition());
    EXPECT_NEAR(0.0f, ArmAngle(*rig.root), 1e-2);  // parts no clip animates go back to rest
    EXPECT_EQ(glm::vec3(1, 2, 3), rig.arm->localPosition());
}

TEST(Animator, OverrideControllerReplacesClipsByName) {
    auto run = ArmClip("Run", 1.0f, true);
    auto controller = std::make_shared<AnimatorController>("Test");
    controller->AddState("Run", run);
    auto overrides = std::make_shared<engine::AnimatorOverrideController>(controller);
    auto fast = ArmClip("Run", 0.5f, true);
    overrides->SetOverride("Run", fast);
    EXPECT_THROW(overrides->SetOverride("Walk", fast), std::invalid_argument);

    Rig rig;
    rig.animator->SetRuntimeAnimatorController(overrides);
    EXPECT_EQ(fast, rig.animator->currentClip());
    EXPECT_EQ(std::vector<AnimationClipPtr>{fast}, overrides->animationClips());
    EXPECT_EQ(std::vector<AnimationClipPtr>{run}, controller->animationClips());
    rig.animator->Advance(0.25f);
    EXPECT_NEAR(45.0f, ArmAngle(*rig.root), 1e-3);

    overrides->SetOverride(run, nullptr);
    rig.animator->Play("Run");
    EXPECT_EQ(run, rig.animator->currentClip());
}

TEST(AnimatorController, RefusesBrokenGraphsByName) {
    AnimatorController c("Broken");
    c.AddState("A", nullptr);
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_NE(std::string::npos, message([&] { c.AddState("A", nullptr); }).find("'A'"));
    EXPECT_NE(std::string::npos, message([&] { c.AddAnyStateTransition({"B", "Go"}); }).find("'B'"));
    EXPECT_NE(std::string::npos, message([&] { c.AddTransition("A", {"A", ""}); }).find("neither a trigger nor an exit time"));
    EXPECT_NE(std::string::npos, message([&] { c.SetDefaultState("C"); }).find("'C'"));
}

class AnimatorInScene : public lumo::test::EngineTest {};

TEST_F(AnimatorInScene, UpdateAdvancesByTheFrameAndFileFieldsNameALibraryController) {
    engine::RegisterEngineComponents();
    auto made = engine::ComponentRegistry::Instance().Create("Animator");
    ASSERT_NE(nullptr, made);
    auto* animator = static_cast<Animator*>(made.get());
    nlohmann::json fields = {{"Controller", "Runner"}};
    engine::JsonFieldReader reader(fields);
    animator->Fields(reader);

    engine::Node* model = engine::Node::Create("Model");
    model->AddComponent(std::move(made));
    EXPECT_EQ(engine::AnimationLibrary::Instance().Controller("Runner"), animator->runtimeAnimatorController());
    EXPECT_EQ("Idle", animator->currentStateName());
    Step(50);  // one second of frames
    EXPECT_NEAR(0.5f, animator->normalizedTime(), 1e-3);  // Idle is 2 s long

    // Asked before its own Awake (a parent woken first), the named controller is already there.
    auto detached = engine::Node::CreateDetached("Template");
    auto* early = detached->AddComponent<Animator>();
    early->SetControllerName("Runner");
    EXPECT_EQ(animator->runtimeAnimatorController(), early->runtimeAnimatorController());

    lumo::test::LogCapture log;
    engine::Node* other = engine::Node::Create("Other");
    auto* lost = other->AddComponent<Animator>();
    lost->SetControllerName("Nope");
    lost->Awake();
    EXPECT_NE(std::string::npos, log.text().find("no animator controller named 'Nope'"));
}

}  // namespace
