/*
 * The runner's clips, rig and animator controller are held against the names the game plays. The
 * first test builds the clips and samples each one against the rest pose of a fresh rig, so that a
 * missing, surplus or nearly still clip fails. The second asks the controller for its triggers and
 * states, then plays one road jump on a rig by hand and follows it through the landing into the
 * run.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/runner_clips.h"
#include "engine/math/math.h"

namespace {

// Every action name the runner's action controller plays, as its name table spells them.
const std::vector<std::string> kActionNames = {
    "Test", "Idle", "Start", "Dancing", "TurnLeft", "TurnRight", "Dance_State", "RunToFly", "FlyToRun",
    "FlyTurnLeft", "FlyTurnRight", "Run", "DanceJump", "Run_State_00", "Run_State_01", "Run_p_00", "Run_p_01",
    "Run_f_00", "Run_f_01", "Run_sf_00", "Run_sf_01", "Run_sf_02", "Run_sf_03", "Run_sf_04", "Run_sf_05",
    "Run_tr_00", "Fly_f", "Fly_p", "Fly_tr", "Fly_sf", "jumpRoad1", "jumpRoad2", "jumpRoad3", "Death",
    "Revival1", "Revival2"};
// Clips whose ends the action controller listens for.
const std::vector<std::string> kEndBoundClips = {
    "TurnLeft", "TurnRight", "RunToFly", "FlyToRun", "Run_State_00", "Jump_Finish_01", "Jump_Finish_02",
    "Jump_Finish_03", "Run_p_00", "Run_p_01", "Run_f_00", "Run_f_01", "Run_sf_00", "Run_sf_01", "Run_sf_02",
    "Run_sf_03", "Run_tr_00", "Run_State_01"};

TEST(RunnerClips, EveryActionHasAClipThatVisiblyMovesTheRig) {
    // Compared as lists, so the order of the names counts as well.
    EXPECT_EQ(kActionNames, engine::RunnerActionNames());
    engine::RunnerClipSet clips = engine::BuildRunnerClips();
    std::set<std::string> expected(kActionNames.begin(), kActionNames.end());
    // These four are clips without being actions, so they are missing from the list above.
    expected.insert({"Jump_Finish_01", "Jump_Finish_02", "Jump_Finish_03", "Fly"});
    std::set<std::string> built;
    for (auto& [name, clip] : clips) {
        built.insert(name);
        EXPECT_EQ(name, clip->name());
    }
    // Whole sets are compared: a clip left out and a clip too many both fail.
    EXPECT_EQ(expected, built);

    auto root = engine::Node::CreateDetached("Model");
    engine::BuildRunnerRig(*root);
    for (const engine::RunnerRigPart& part : engine::RunnerRig()) ASSERT_NE(nullptr, root->Find(part.path)) << part.path;

    for (auto& [name, clip] : clips) {
        // The largest swing of any part from its rest pose over the clip.
        float degrees = 0, distance = 0;
        for (const engine::PartCurves& curves : clip->curves()) {
            // Nothing plays on this rig, so each node still holds the rest pose that the samples
            // are measured against.
            const engine::Node* node = root->Find(curves.path);
            ASSERT_NE(nullptr, node) << name << " animates a part the rig lacks: " << curves.path;
            // 21 samples with both ends included; a 1 s clip is looked at every 0.05 s.
            for (int i = 0; i <= 20; ++i) {
                engine::PartPose pose = clip->SamplePart(curves, clip->length() * i / 20.0f);
                if (pose.rotation) degrees = std::max(degrees, engine::math::Angle(*pose.rotation, node->localRotation()));
                if (pose.position) distance = std::max(distance, glm::length(*pose.position - node->localPosition()));
            }
        }
        EXPECT_TRUE(degrees >= 10.0f || distance >= 0.1f) << name << " barely moves: " << degrees << " deg, " << distance;
    }
    // Built afresh each time: one call's clips are not another's.
    EXPECT_NE(clips["Run"], engine::BuildRunnerClips()["Run"]);
}

TEST(RunnerClips, ControllerAnswersEveryActionAndChainsJumpsIntoLandings) {
    auto controller = engine::BuildRunnerAnimatorController();
    for (const std::string& name : kActionNames) {
        EXPECT_TRUE(controller->HasTrigger(name)) << name;
        EXPECT_NE(nullptr, controller->FindState(name)) << name;
    }
    // These names need only a trigger here; a state of the same name is not asked for.
    for (const std::string& name : engine::RunnerLevelTestNames()) EXPECT_TRUE(controller->HasTrigger(name)) << name;
    for (const std::string& name : kEndBoundClips) {
        const engine::AnimatorState* s = controller->FindState(name);
        ASSERT_NE(nullptr, s) << name;
        EXPECT_FALSE(s->motion->loop()) << name << " must end for its end event to fire";
    }
    EXPECT_EQ("Idle", controller->defaultState()->name);

    auto root = engine::Node::CreateDetached("Model");
    engine::BuildRunnerRig(*root);
    auto* animator = root->AddComponent<engine::Animator>();
    animator->SetRuntimeAnimatorController(controller);

    // A road jump of 1.4 s: "speed" stretches the take-off over 0.9 s, the landing takes 0.5 s.
    const float air = 1.4f;
    // 0.9 / (1.4 - 0.5) is 1, so the take-off keeps its own pace here; 0.95 s in the air would
    // give 2 and halve it to 0.45 s.
    animator->SetFloat("speed", 0.9f / (air - 0.5f));
    animator->SetTrigger("jumpRoad2");
    // A step of zero takes the trigger without moving time on, so the loop below starts at the
    // beginning of the jump.
    animator->Advance(0.0f);
    EXPECT_EQ("jumpRoad2", animator->currentStateName());
    std::vector<std::string> visited{"jumpRoad2"};
    // 100 steps of 0.02 s make 2 s, well past the 1.4 s of take-off and landing, so Run must have
    // been reached.
    for (int i = 0; i < 100; ++i) {
        animator->Advance(0.02f);
        // Only changes of state are noted; the entry put in above keeps back() valid on the first
        // pass.
        if (visited.back() != animator->currentStateName()) visited.emplace_back(animator->currentStateName());
    }
    EXPECT_EQ((std::vector<std::string>{"jumpRoad2", "Jump_Finish_02", "Run"}), visited);

    // The stride moves the legs while running.
    const engine::Node* leg = root->Find(engine::runner_rig::kLeftLeg);
    // Copied before the step, so the swing is measured from this moment of the stride and not from
    // the rest pose.
    glm::quat before = leg->localRotation();
    animator->Advance(0.3f);
    EXPECT_GT(engine::math::Angle(before, leg->localRotation()), 30.0f);
}

}  // namespace
