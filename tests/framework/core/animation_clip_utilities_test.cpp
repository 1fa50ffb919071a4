/*
 * Tests giving each character its own copies of shared animation clips, so that events added for
 * one do not fire for another. The animator tests use two runners on one controller: rebuilding
 * replaces a runner's clips with copies, the loader adds events to those copies, and advancing the
 * animator fires them. The last test does the same for the component that plays clips without a
 * controller. Throughout, comparing clip pointers tells a copy from the shared original, since a
 * copy keeps the original's name.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/anim/anim_test_support.h"
#include "engine/math/math.h"
#include "framework/core/animator_event_loader.h"
#include "framework/core/static_utlis.h"
#include "test_helpers.h"

namespace {

using engine::AnimatorController;
using framework::AnimatorEventLoader;
using framework::StaticUtlis;
using lumo::test::ArmClip;

// Two characters sharing one controller and its clips.
struct TwoRunners {
    std::shared_ptr<AnimatorController> controller = std::make_shared<AnimatorController>("Shared");
    engine::AnimationClipPtr turn = ArmClip("Turn", 1.0f);
    engine::AnimationClipPtr run = ArmClip("Run", 1.0f, true);
    std::unique_ptr<engine::Node> a = engine::Node::CreateDetached("A");
    std::unique_ptr<engine::Node> b = engine::Node::CreateDetached("B");
    // Members are initialised in the order they are declared, so the nodes must stay above the
    // animators taken from them.
    engine::Animator* animA = a->AddComponent<engine::Animator>();
    engine::Animator* animB = b->AddComponent<engine::Animator>();
    TwoRunners() {
        controller->AddState("Turn", turn);
        controller->AddState("Run", run);
        // Takes a runner from Turn to Run once the one-second Turn clip has played; the first test
        // relies on this after advancing by 1.
        controller->AddTransition("Turn", {"Run", "", true, 1.0f, 0.0f});
        animA->SetRuntimeAnimatorController(controller);
        animB->SetRuntimeAnimatorController(controller);
    }
};

TEST(AnimationClipUtilities, PerInstanceCopiesKeepEventsToTheirOwner) {
    TwoRunners r;
    int endsA = 0, endsB = 0;
    auto* loaderA = AnimatorEventLoader::BuildBind(r.animA, true);
    EXPECT_EQ(loaderA, AnimatorEventLoader::BuildBind(r.animA, true));  // one per node
    auto clipsA = StaticUtlis::GetAnimatorClipsToDic(*r.animA);
    ASSERT_EQ(2u, clipsA.size());
    // The lookup by name now gives a copy, not the shared clip. Events must be added to clips
    // fetched after the rebuild, or they would land on the shared one.
    EXPECT_NE(r.turn, clipsA["Turn"]);
    EXPECT_EQ("Turn", clipsA["Turn"]->name());
    const int first = loaderA->AddEvent(clipsA["Turn"], 1.0f, [&] { ++endsA; });
    // Handles count up from INT_MIN, separately for each loader, so the first event of any loader
    // has this value.
    EXPECT_EQ(INT_MIN, first);
    EXPECT_FLOAT_EQ(1.0f, clipsA["Turn"]->events().front().time);

    auto* loaderB = AnimatorEventLoader::BuildBind(r.animB, true);
    auto clipsB = StaticUtlis::GetAnimatorClipsToDic(*r.animB);
    loaderB->AddEvent(clipsB["Turn"], 1.0f, [&] { ++endsB; });
    loaderB->AddEvent(clipsB["Turn"], 0.5f, [&] { endsB += 10; });

    EXPECT_TRUE(r.turn->events().empty());  // the shared asset is untouched
    EXPECT_EQ(1u, clipsA["Turn"]->events().size());
    r.animA->Advance(0.0f);
    r.animA->Advance(1.0f);
    EXPECT_EQ(1, endsA);
    EXPECT_EQ(0, endsB);
    EXPECT_EQ("Run", r.animA->currentStateName());
    r.animB->Advance(0.0f);
    r.animB->Advance(1.0f);
    // The event at 0.5 adds 10 and the one at 1.0 adds 1, which makes 11.
    EXPECT_EQ(11, endsB);

    // Removing one handle, then a clip's events, then everything.
    loaderB->RemoveEventForEventId(INT_MIN);
    // The runner has moved on to Run, so Turn has to be started again. With the event at 1.0
    // removed, only the 10 is added: 11 becomes 21.
    r.animB->Play("Turn");
    r.animB->Advance(1.0f);
    EXPECT_EQ(21, endsB);
    loaderB->RemoveClipEvent(clipsB["Turn"]);
    EXPECT_TRUE(clipsB["Turn"]->events().empty());
    loaderA->RemoveAllEvent();
    EXPECT_TRUE(clipsA["Turn"]->events().empty());
    // Removing everything also restarts the handles, so INT_MIN is given out a second time; a
    // handle kept from before could then name a new event.
    EXPECT_EQ(INT_MIN, loaderA->AddEvent(clipsA["Run"], 0.5f, [] {}));
    // The clip lasts one second, so a time of 1.5 lies past its end and is refused.
    EXPECT_THROW(loaderA->AddEvent(clipsA["Run"], 1.5f, [] {}), std::invalid_argument);
}

TEST(AnimationClipUtilities, RebuildCopiesOneClipOrAllAndReportsRepeatedNames) {
    TwoRunners r;
    // With false, only the clip of the given name is copied; Turn stays the shared one.
    StaticUtlis::RebuildInstantiateAnimatorClips(*r.animA, false, "Run");
    auto clips = StaticUtlis::GetAnimatorClipsToDic(*r.animA);
    EXPECT_EQ(r.turn, clips["Turn"]);
    EXPECT_NE(r.run, clips["Run"]);
    EXPECT_EQ("Turn", r.animA->currentStateName());  // restarted in the default state

    // A second clip with a name already used: the dictionary refuses, the rebuild copies the first.
    auto twin = ArmClip("Run", 2.0f);
    // The state goes into the shared controller, which the second runner still uses directly.
    r.controller->AddState("Sprint", twin);
    try {
        StaticUtlis::GetAnimatorClipsToDic(*r.animB);
        ADD_FAILURE() << "a repeated clip name was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("'Run'")) << e.what();
    }
    lumo::test::LogCapture log;
    StaticUtlis::RebuildInstantiateAnimatorClips(*r.animB, true);
    EXPECT_NE(std::string::npos, log.text().find("存在同名的动画片段：Run"));
    auto* overrides = dynamic_cast<engine::AnimatorOverrideController*>(r.animB->runtimeAnimatorController().get());
    ASSERT_NE(nullptr, overrides);
    // Overrides are looked up by the original clip: the first "Run" has a copy, and its twin has
    // none.
    EXPECT_NE(nullptr, overrides->GetOverride(r.run));
    EXPECT_EQ(nullptr, overrides->GetOverride(twin));

    // An animator without a controller has no clips to list or copy, and both calls throw.
    engine::Animator bare;
    EXPECT_THROW(StaticUtlis::GetAnimatorClipsToDic(bare), std::invalid_argument);
    EXPECT_THROW(StaticUtlis::RebuildInstantiateAnimatorClips(bare, true), std::invalid_argument);
}

TEST(AnimationClipUtilities, RebuildCopiesTheSingleClipPlayersClips) {
    auto blink = ArmClip("Blink", 1.0f);
    auto spin = ArmClip("Spin", 1.0f, true);
    auto makeSign = [&](const char* name) {
        auto node = engine::Node::CreateDetached(name);
        engine::Node::Create("Arm", node.get());
        auto* animation = node->AddComponent<engine::Animation>();
        animation->SetClip(blink);
        animation->AddClip(spin, "Spin");
        return node;
    };
    auto first = makeSign("First"), second = makeSign("Second");
    auto* a = first->GetComponent<engine::Animation>();
    auto* b = second->GetComponent<engine::Animation>();

    StaticUtlis::RebuildInstantiateAnimationClips(*a, false, "Spin");
    EXPECT_EQ(blink, a->GetClip("Blink"));
    EXPECT_NE(spin, a->GetClip("Spin"));
    StaticUtlis::RebuildInstantiateAnimationClips(*a, true);
    EXPECT_NE(blink, a->GetClip("Blink"));
    // The default clip is swapped along with the list, so playing without a name uses the same
    // copy that the lookup returns.
    EXPECT_EQ(a->GetClip("Blink"), a->clip());
    EXPECT_EQ("Blink", a->clip()->name());

    // The event goes on the first sign's copy. The second sign still plays the shared clip and
    // must hear nothing.
    a->clip()->AddEvent({1.0f, "Done", 7});
    auto* heardA = first->AddComponent<lumo::test::EventRecorder>();
    auto* heardB = second->AddComponent<lumo::test::EventRecorder>();
    ASSERT_TRUE(a->Play());
    ASSERT_TRUE(b->Play());
    a->Advance(1.0f);
    b->Advance(1.0f);
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"Done", 7}}), heardA->calls);
    EXPECT_TRUE(heardB->calls.empty());
    EXPECT_FALSE(a->isPlaying());  // a clip that does not loop stops at its end
    // The arm keeps the pose of the clip's end, a quarter turn from no rotation, after playing has
    // stopped.
    EXPECT_NEAR(90.0f, engine::math::Angle(first->Find("Arm")->localRotation(), glm::quat(1, 0, 0, 0)), 1e-3);
}

}  // namespace
