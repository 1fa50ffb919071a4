/*
 * Drives CameraCtr frame by frame and checks where the camera stands, how it is turned and how
 * wide it sees. The fixture supplies a detached GameController and a runner node, and MakeCamera
 * builds the three-level rig. A simulated frame passes the road segment first, then the follow
 * points and the rig position, and Step lets the engine advance. Follow, ring and wave mode decide
 * how these inputs take effect, while field of view and sky tint change over time. The last test
 * loads the rig and the sky from the game's scene file.
 */
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/assets/node_json.h"
#include "engine/math/math.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "framework/core/event_center.h"
#include "player/camera_ctr.h"
#include "run/game_controller.h"
#include "run/register_components.h"
#include "test_support.h"

namespace lumo {
namespace {

using engine::tween::Ease;
namespace m = engine::math;

// The step counts below rest on 0.02 s a step: 25 steps make half a second.
constexpr float kStep = engine::Time::kFixedStep;

class CameraCtrTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        controllerHolder = engine::Node::CreateDetached("GameController");  // fields only, no hooks
        game = controllerHolder->AddComponent<GameController>();
        runnerRoot = engine::Node::Create("Runner");
        game->PlayerTransform = runnerRoot;
    }
    void TearDown() override {
        // The engine goes down first, while the GameController that the rig points to still
        // exists; the holder owns it outside the scene.
        EngineTest::TearDown();
        controllerHolder.reset();
    }
    CameraCtr* MakeCamera() {
        auto rig = engine::Node::CreateDetached("Camera_3D");
        auto* pos = engine::Node::Create("CameraPosTransform", rig.get());
        camera = engine::Node::Create("Camera", pos)->AddComponent<engine::Camera>();
        // CameraPosTransform and Camera are not assigned here, so the component finds them in the
        // tree, and the children are put in place before it. GameController is set by hand before
        // Init.
        auto* ctr = rig->AddComponent<CameraCtr>();
        eng().scene().Adopt(std::move(rig));
        ctr->GameController = game;
        ctr->Init();
        return ctr;
    }
    // Signed angle, so a roll to the left compares as a negative number instead of one near 360.
    static float Roll(const CameraCtr& c) { return m::AngleTo180(c.Camera->node()->localEulerAngles().z); }

    std::unique_ptr<engine::Node> controllerHolder;
    GameController* game = nullptr;
    engine::Node* runnerRoot = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(CameraCtrTest, StraightRoadSettlesBehindAndAboveLookingAhead) {
    CameraCtr* c = MakeCamera();
    const glm::vec3 runner{0, 0, 50}, ahead{0, 0, 150};
    runnerRoot->SetPosition(runner);
    // 400 steps are 8 s, long enough for the smoothed position to move from Init's offset of 12
    // behind to the 11 checked below.
    for (int i = 0; i < 400; ++i) {
        c->SetRoadSegment("Road_Ang360", 0, 0, 0);
        c->SetFollowCamera(runner, ahead);
        c->SetCameraPos(runner, glm::vec3(0));
        Step();
    }
    const glm::vec3 p = c->CameraPosTransform->position();
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, 3.0f, 1e-2f);
    EXPECT_NEAR(p.z, 50.0f - 11.0f, 1e-2f);
    const glm::vec3 look = c->CameraPosTransform->forward();
    const glm::vec3 want = glm::normalize(ahead - p);
    EXPECT_GT(glm::dot(look, want), 0.9999f);
    EXPECT_NEAR(c->Camera->node()->localEulerAngles().x, 3.0f, 1e-2f) << "tilted 3 degrees down";
}

TEST_F(CameraCtrTest, AJumpNarrowsTheViewOnTakeOffAndWidensItTowardTheLanding) {
    CameraCtr* c = MakeCamera();
    camera->fieldOfView = 60.0f;
    const float s = 1.0f, e = 2.0f;  // a jump of 1 s
    std::vector<std::pair<float, float>> fov;  // (clock, field of view)
    for (float t = 0.9f; t < 2.6f; t += kStep) {
        if (t >= s && t < e) c->SetJumpSegment(s, e, t);
        Step();
        fov.emplace_back(t, camera->fieldOfView);
    }
    auto at = [&](float t) {
        for (auto& [clock, v] : fov)
            if (clock >= t) return v;
        return fov.back().second;
    };
    // After 0.25 of 0.5 s an out-circular curve has covered about 87 percent of the 20 degrees,
    // giving roughly 43; a linear one would read 50. At 0.85 the widening is 0.35 s into its 0.7
    // s, where in-circular has covered 13 percent, again about 43.
    EXPECT_LT(at(s + 0.25f), 45.0f) << "out-circular: most of the way early";
    EXPECT_NEAR(at(s + 0.5f + 2 * kStep), 40.0f, 0.3f) << "40 degrees after half the jump";
    EXPECT_LT(at(s + 0.85f), 45.0f) << "in-circular: the widening starts slowly, after the narrowing";
    EXPECT_GT(at(s + 1.1f), 50.0f);
    EXPECT_NEAR(at(s + 1.2f + 3 * kStep), 60.0f, 0.3f) << "60 degrees 0.7 s after the narrowing ended";
    EXPECT_FALSE(c->IsChangeFiled);
}

TEST_F(CameraCtrTest, ASecondFieldOfViewRequestWhileOneRunsIsDropped) {
    CameraCtr* c = MakeCamera();
    camera->fieldOfView = 60.0f;
    c->SetCameraFiled(40.0f, 1.0f, Ease::Linear);
    c->SetCameraFiled(80.0f, 2.0f, Ease::Linear);
    Step(25);
    // Linear from 60 to 40 over 1 s is 0.4 degrees a step, so 25 steps give 50; the tolerance
    // allows one step of drift.
    EXPECT_NEAR(camera->fieldOfView, 50.0f, 0.6f);
    EXPECT_TRUE(c->IsChangeFiled);
    Step(30);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40.0f);
    Step(25);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40.0f) << "nothing of the dropped request goes on";
    EXPECT_FALSE(c->IsChangeFiled);
    c->SetCameraFiled(80.0f, 0.2f, Ease::Linear);  // taken once the first has finished
    Step(15);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 80.0f);
}

TEST_F(CameraCtrTest, ALeftCurveRollsSlowlyLevelsOutAndReturnsToFollowing) {
    CameraCtr* c = MakeCamera();
    const float s = 2.0f, e = 4.0f;
    struct Sample {
        float t, roll;
        bool ring;
        glm::vec3 local;
    };
    std::vector<Sample> samples;
    bool walkDone = false;
    for (float t = 1.0f; t < 4.6f; t += kStep) {
        if (!walkDone) c->SetRoadSegment("Road_TurnL", s, e, t);
        else c->SetRoadSegment("Road_Ang360", 0, 0, t);
        // Updated after the call, so the first frame at or past 4.2 still goes out as the curve;
        // the switch to the straight segment follows one frame later.
        walkDone = walkDone || t >= e + 0.2f;
        c->SetFollowCamera({0, 0, 100 * t}, {0, 0, 100 * t + 100});
        c->SetCameraPos({0, 0, 100 * t}, glm::vec3(0));
        Step();
        samples.push_back({t, Roll(*c), c->IsRing, c->CameraPosTransform->localPosition()});
    }
    auto at = [&](float t) {
        for (const Sample& x : samples)
            if (x.t >= t) return x;
        return samples.back();
    };
    EXPECT_TRUE(at(1.2f).ring);
    EXPECT_FALSE(at(1.7f).ring) << "half a second before the curve the camera follows";
    EXPECT_TRUE(at(2.5f).ring);
    EXPECT_TRUE(at(3.8f).ring);
    EXPECT_FALSE(at(4.3f).ring) << "follow mode 0.2 s after the curve";
    EXPECT_GT(at(1.5f).roll, -8.0f) << "the roll eases in slowly";
    EXPECT_LT(at(1.5f).roll, -2.0f);
    EXPECT_LT(at(3.48f).roll, -12.0f);
    // 3.48 lies in the full roll and 4.18 late in the levelling; for a right turn the table below
    // shows the target roll already at 0 by 3.6.
    EXPECT_GT(at(4.18f).roll, at(3.48f).roll + 5.0f) << "levels out at the end of the curve";
    // In ring mode the camera rides rigidly with the rig.
    EXPECT_EQ(at(2.5f).local, at(3.4f).local);
}

TEST_F(CameraCtrTest, SegmentPhasesChooseModeAnglesOffsetAndEasing) {
    struct Case {
        const char* tag;
        float s, e, t;
        // The four turn rows start from the opposite of the expected mode, so a call that leaves
        // IsRing alone fails.
        bool ringBefore;
        bool ring;
        glm::vec3 angles;
        float offsetZ, lerp;
        bool lookAhead100;
    };
    // Times are read against s and e. The ring from 2 to 6 still follows at 0.5 and is in ring
    // mode at 1.0, a second before it starts. Its pitch is 4 at 4.9, 8 at 5.0, a second before the
    // end, and 3 again at 6.0, where ring mode stops.
    const Case cases[] = {
        {"Road_TurnR", 2, 4, 1.0f, false, true, {3, 0, 15}, -14, 0.02f, false},
        {"Road_TurnR", 2, 4, 1.6f, true, false, {3, 0, 15}, -14, 0.02f, false},
        {"Road_TurnR", 2, 4, 3.6f, false, true, {3, 0, 0}, -14, 0.02f, false},
        {"Road_TurnR", 2, 4, 4.2f, true, false, {3, 0, 15}, -14, 0.02f, false},
        {"Road_Ring360", 2, 6, 0.5f, false, false, {3, 0, 0}, -11, 0.05f, false},
        {"Road_Ring360", 2, 6, 1.0f, false, true, {3, 0, 0}, -11, 0.1f, false},
        {"Road_Ring360", 2, 6, 4.9f, false, true, {4, 0, 0}, -11, 0.05f, false},
        {"Road_Ring360", 2, 6, 5.0f, true, true, {8, 0, 0}, -11, 0.2f, false},
        {"Road_Ring360", 2, 6, 6.0f, true, false, {3, 0, 0}, -11, 0.05f, false},
        {"Road_Ang90L", 2, 4, 1.9f, false, false, {3, 0, 0}, -11, 0.05f, false},
        {"Road_Ang90L", 2, 4, 3.1f, false, false, {3, 0, 30}, -11, 0.05f, false},
        {"Road_Ang90R", 2, 4, 3.2f, false, false, {3, 0, 0}, -11, 0.05f, false},
        {"Road_Reset", 2, 4, 1.9f, true, true, {3, 0, 0}, -11, 0.05f, true},
        {"Road_Reset", 2, 4, 2.0f, false, false, {3, 0, 0}, -11, 0.05f, false},
        {"Road_Jump", 2, 4, 3.0f, false, false, {3, 0, 0}, -11, 0.05f, false},
    };
    CameraCtr* c = MakeCamera();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.tag) + " at " + std::to_string(k.t));
        c->IsRing = k.ringBefore;
        const CameraSegmentStep step = c->SetRoadSegment(k.tag, k.s, k.e, k.t);
        EXPECT_EQ(c->IsRing, k.ring);
        EXPECT_EQ(c->TargetLocalEulerAngles, k.angles);
        EXPECT_EQ(c->OffsetPos, glm::vec3(0, 3, k.offsetZ));
        EXPECT_FLOAT_EQ(c->LerpNum, k.lerp);
        EXPECT_EQ(step.lookAhead100, k.lookAhead100);
    }
    c->IsWave = true;
    c->SetRoadSegment("Road_Wave", 2, 4, 4.4f);
    EXPECT_TRUE(c->IsWave);
    c->SetRoadSegment("Road_Wave", 2, 4, 4.5f);
    EXPECT_FALSE(c->IsWave) << "wave mode ends half a second after the wave";
}

TEST_F(CameraCtrTest, RigPlacementAndSidewaysFollowByMode) {
    CameraCtr* c = MakeCamera();
    c->SetCameraPos({1, 2, 3}, {20, 30, 0});
    EXPECT_EQ(c->node()->position(), glm::vec3(1, 2, 3));
    EXPECT_NEAR(c->node()->localEulerAngles().x, 20.0f, 1e-3f);
    c->SetLocalPosX(5.0f);
    EXPECT_FLOAT_EQ(c->CameraPosTransform->localPosition().x, 0.0f) << "follow mode places x itself";
    c->IsRing = true;
    c->SetLocalPosX(5.0f);
    // A call with 5 moves x from 0 to 0.5, a tenth of the way, not straight to 5.
    EXPECT_FLOAT_EQ(c->CameraPosTransform->localPosition().x, 0.5f);
    c->IsRing = false;
    c->IsWave = true;
    c->SetCameraPos({1, 2, 3}, {20, 30, 0});
    // The rig stood at a pitch of 20 from the first call and 20 is passed again, yet it ends
    // level.
    EXPECT_NEAR(m::AngleTo180(c->node()->localEulerAngles().x), 0.0f, 1e-3f) << "wave mode holds the pitch";
    c->GameRevival(-2.0f);
    EXPECT_EQ(c->CameraPosTransform->localPosition(), glm::vec3(-2, 3, -12));
    c->Init();
    EXPECT_EQ(c->node()->position(), glm::vec3(0));
    // Init clears the sideways -2 that GameRevival set and starts 12 behind, not at the 11 of
    // follow mode.
    EXPECT_EQ(c->CameraPosTransform->localPosition(), glm::vec3(0, 3, -12));
}

TEST_F(CameraCtrTest, TheSkyTintsForReflectiveStretches) {
    CameraCtr* c = MakeCamera();  // the scene has no sky yet
    Step(10);
    EXPECT_EQ(c->skyBox(), nullptr);
    auto* sky = engine::Node::Create("Sky")->AddComponent<engine::MeshRenderer>();
    Step(6);  // looked for again every 0.1 s
    ASSERT_EQ(c->skyBox(), &sky->material());
    EXPECT_EQ(sky->material().GetColor("_Tint"), CameraCtr::kStartColor);

    framework::EventCenter::Instance().Notice(framework::EventID::StartSence_Ref);
    // 8 steps, 0.16 s, land inside the fade, and 18 steps are past its end. Blue rises from the
    // start to the end color, so it can show the halfway state.
    Step(8);
    const glm::vec4 mid = sky->material().GetColor("_Tint");
    EXPECT_GT(mid.b, CameraCtr::kStartColor.b);
    EXPECT_LT(mid.b, CameraCtr::kEndColor.b);
    Step(10);
    EXPECT_EQ(sky->material().GetColor("_Tint"), CameraCtr::kEndColor);
    framework::EventCenter::Instance().Notice(framework::EventID::EndSence_Ref);
    Step(20);
    EXPECT_EQ(sky->material().GetColor("_Tint"), CameraCtr::kStartColor);
}

TEST_F(CameraCtrTest, TheGameSceneCarriesTheCameraRigAndTheSky) {
    RegisterGameComponents();
    std::ifstream in(std::string(LUMO_SOURCE_DIR) + "/assets/scenes/Game.json");
    ASSERT_TRUE(in) << "the game scene file";
    const nlohmann::json scene = nlohmann::json::parse(in);
    // Only the camera's subtree and the sky: the rest of the scene needs a whole run set up.
    std::function<const nlohmann::json*(const nlohmann::json&)> find = [&](const nlohmann::json& n) -> const nlohmann::json* {
        if (n.value("name", "") == "Camera_3D") return &n;
        if (n.contains("children"))
            for (const auto& child : n.at("children"))
                if (const auto* hit = find(child)) return hit;
        return nullptr;
    };
    const nlohmann::json* rig = nullptr;
    for (const auto& n : scene["nodes"]) {
        if (n["name"] == "Sky") eng().scene().Adopt(engine::NodeFromJson(n, "Game.json"));
        // The first match is kept, and the rig is adopted only after the loop, so the sky is
        // already in the scene wherever the file lists it; no Step runs before skyBox is checked.
        if (!rig) rig = find(n);
    }
    ASSERT_NE(rig, nullptr);
    engine::Node* node = eng().scene().Adopt(engine::NodeFromJson(*rig, "Game.json"));
    auto* c = node->GetComponent<CameraCtr>();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->Camera);
    EXPECT_TRUE(c->Camera->isMain);
    ASSERT_NE(c->skyBox(), nullptr) << "the sky is there from the start";
    EXPECT_EQ(c->skyBox()->GetColor("_Tint"), CameraCtr::kStartColor);
}

}  // namespace
}  // namespace lumo
