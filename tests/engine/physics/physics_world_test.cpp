/*
 * Checks which trigger reports a physics step sends, to which nodes and in what order. Recorder
 * components append a line to the shared gLog for a report they get; a test moves nodes, calls
 * Step() and compares what Take() drains with an exact list. Changes to the scene show up as
 * reports in the step that follows them, so a test steps before it reads the log. Parameterised
 * fixtures run one scenario over tables of shapes, offsets and ways to switch a volume off.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/math/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/tube_collider.h"
#include "engine/scene/fields.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_mesh.h"
#include "test_support.h"

namespace {

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::ColliderShape;
using engine::Node;
using engine::Rigidbody;
using engine::SphereCollider;
using Log = std::vector<std::string>;

// Shared by the recorders of a test, so the order of its lines is the order in which reports were
// sent, across nodes.
Log gLog;

// Writes every report as "<own node> <kind> <other node>".
class Recorder : public engine::Component {
public:
    void OnTriggerEnter(Collider& o) override { Add("enter", o); }
    void OnTriggerStay(Collider& o) override { Add("stay", o); }
    void OnTriggerExit(Collider& o) override { Add("exit", o); }
    void Add(const char* kind, Collider& o) { gLog.push_back(node()->name() + " " + kind + " " + o.node()->name()); }
};

class PhysicsTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        world_ = &engine::PhysicsWorld::Instance();
        gLog.clear();
    }

    // The radius is ignored for a box, which keeps its default size. A capsule has a fixed full
    // height of 1.6, so with radius 0.3 its straight part is 1.0 long.
    static Collider* AddShape(Node* n, ColliderShape shape, float radius) {
        switch (shape) {
            case ColliderShape::Sphere: {
                auto* s = n->AddComponent<SphereCollider>();
                s->SetRadius(radius);
                return s;
            }
            case ColliderShape::Capsule: {
                auto* c = n->AddComponent<CapsuleCollider>();
                c->SetRadius(radius);
                c->SetHeight(1.6f);
                return c;
            }
            default: return n->AddComponent<BoxCollider>();
        }
    }
    // The collider is left a non-trigger, so a report needs a trigger on the other side of the
    // pair.
    Node* Body(const std::string& name, glm::vec3 at, ColliderShape shape = ColliderShape::Sphere, float radius = 0.3f) {
        Node* n = Node::Create(name);
        n->SetLocalPosition(at);
        n->AddComponent<Rigidbody>();
        AddShape(n, shape, radius);
        n->AddComponent<Recorder>();
        return n;
    }
    Node* Box(const std::string& name, glm::vec3 at, glm::vec3 size = glm::vec3(1.0f)) {
        Node* n = Node::Create(name);
        n->SetLocalPosition(at);
        auto* b = n->AddComponent<BoxCollider>();
        b->SetSize(size);
        b->SetIsTrigger(true);
        n->AddComponent<Recorder>();
        return n;
    }
    // Rigidbody::Teleport takes no target: the node has to be moved first, then the body is told
    // that the move was a jump, so the next step does not sweep the path between the two poses.
    static void Teleport(Node* body, glm::vec3 to) {
        body->SetLocalPosition(to);
        body->GetComponent<Rigidbody>()->Teleport();
    }
    // The swap leaves the shared log empty, so an expectation covers just the reports sent since
    // the last Take().
    static Log Take() {
        Log out;
        out.swap(gLog);
        return out;
    }

    engine::PhysicsWorld* world_ = nullptr;
};

struct SweepCase {
    const char* name;
    float step;
    ColliderShape volume;
    ColliderShape body;
    float volumeX;
    bool hit;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the raw bytes.
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class SweepTest : public PhysicsTest, public ::testing::WithParamInterface<SweepCase> {};

// The gate sits between two poses of the body, out of reach of both, so only the sweep can find it.
TEST_P(SweepTest, FastBodyMeetsThinGateOnlyWhenItsPathDoes) {
    const SweepCase& c = GetParam();
    // With a step of 10 the gate is at z = 5 while the body stops at 0 and 10; box and ball
    // together reach 0.25 + 0.3 = 0.55 along z, far short of both stops.
    const float gateZ = c.step * 0.5f;
    Node* gate = Node::Create("gate");
    gate->SetLocalPosition({c.volumeX, 0.0f, gateZ});
    if (c.volume == ColliderShape::Box) {
        auto* box = gate->AddComponent<BoxCollider>();
        // Half the width plus the ball's 0.3 gives a sideways reach of 0.8, which BoxGrazed (0.75)
        // and BoxJustMissed (0.85) straddle.
        box->SetSize({1.0f, 1.0f, 0.5f});
        box->SetIsTrigger(true);
    } else if (c.volume == ColliderShape::Sphere) {
        auto* s = gate->AddComponent<SphereCollider>();
        s->SetRadius(0.25f);
        s->SetIsTrigger(true);
    } else {
        auto* cap = gate->AddComponent<CapsuleCollider>();  // lying across the path
        cap->SetDirection(0);
        // The height includes both caps: the segment runs 0.25 to either side, so at offset 0.75
        // its end is 0.5 from the path, within 0.25 + 0.3, and at 0.85 it is 0.6 away.
        cap->SetHeight(1.0f);
        cap->SetRadius(0.25f);
        cap->SetIsTrigger(true);
    }
    gate->AddComponent<Recorder>();
    Node* runner = Body("runner", {0.0f, 0.0f, -10.0f * c.step}, c.body);
    for (int k = -10; k <= 10; ++k) {
        runner->SetLocalPosition({0.0f, 0.0f, static_cast<float>(k) * c.step});
        Step();
    }
    // The sweep finds the gate in the step from k = 0 to k = 1. The next step starts and ends
    // beyond it, so the exit follows directly and no stay is reported.
    Log expected;
    if (c.hit) expected = {"gate enter runner", "runner enter gate", "gate exit runner", "runner exit gate"};
    EXPECT_EQ(Take(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, SweepTest,
    ::testing::Values(SweepCase{"BoxAt2PerStep", 2.0f, ColliderShape::Box, ColliderShape::Sphere, 0.0f, true},
                      SweepCase{"BoxAt10PerStep", 10.0f, ColliderShape::Box, ColliderShape::Sphere, 0.0f, true},
                      SweepCase{"CapsuleBodyThroughBox", 10.0f, ColliderShape::Box, ColliderShape::Capsule, 0.0f, true},
                      SweepCase{"BoxGrazed", 10.0f, ColliderShape::Box, ColliderShape::Sphere, 0.75f, true},
                      SweepCase{"BoxJustMissed", 10.0f, ColliderShape::Box, ColliderShape::Sphere, 0.85f, false},
                      SweepCase{"BoxInNextLane", 2.0f, ColliderShape::Box, ColliderShape::Capsule, 4.0f, false},
                      SweepCase{"SphereGrazed", 10.0f, ColliderShape::Sphere, ColliderShape::Sphere, 0.5f, true},
                      SweepCase{"SphereJustMissed", 10.0f, ColliderShape::Sphere, ColliderShape::Sphere, 0.6f, false},
                      SweepCase{"CapsuleGrazed", 10.0f, ColliderShape::Capsule, ColliderShape::Sphere, 0.75f, true},
                      SweepCase{"CapsuleJustMissed", 10.0f, ColliderShape::Capsule, ColliderShape::Sphere, 0.85f, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, EnterThenStayEachStepThenExit) {
    Box("gate", {0, 0, 0}, {4, 4, 4});
    Node* runner = Body("runner", {0, 0, -20});
    Step();
    EXPECT_TRUE(Take().empty());

    runner->SetLocalPosition({0, 0, -1});
    Step();
    EXPECT_EQ(Take(), (Log{"gate enter runner", "runner enter gate"}));
    Step(2);
    EXPECT_EQ(Take(), (Log{"gate stay runner", "runner stay gate", "gate stay runner", "runner stay gate"}));

    // Leaving by a jump is not a sweep back across the gate: the exit comes at once.
    Teleport(runner, {0, 0, -20});
    Step();
    EXPECT_EQ(Take(), (Log{"gate exit runner", "runner exit gate"}));
    Step();
    EXPECT_TRUE(Take().empty());

    // Without the teleport, the path from far behind to far ahead crosses it.
    runner->SetLocalPosition({0, 0, 20});
    // Both poses, z = -20 and z = 20, lie outside the cube; the enter comes from the sweep between
    // them.
    Step();
    EXPECT_EQ(Take(), (Log{"gate enter runner", "runner enter gate"}));
}

// The body sits on the parent and the collider on the child. The gate gets one report, naming the
// child; on the other side the collider's own node hears it first and then the body's node. When
// both are one node, as in Body(), it is told once.
TEST_F(PhysicsTest, ReportsReachTheBodyNodeAboveTheCollider) {
    Box("gate", {0, 0, 0});
    Node* runner = Node::Create("runner");
    runner->AddComponent<Rigidbody>();
    runner->AddComponent<Recorder>();
    Node* model = Node::Create("model", runner);
    model->AddComponent<SphereCollider>();
    model->AddComponent<Recorder>();
    Step();
    EXPECT_EQ(Take(), (Log{"gate enter model", "model enter gate", "runner enter gate"}));
}

TEST_F(PhysicsTest, InactiveOrDisabledVolumesAreSilent) {
    Node* off = Box("off", {0, 0, 0});
    off->SetActive(false);
    Node* disabled = Box("disabled", {0, 0, 0});
    disabled->GetComponent<BoxCollider>()->SetEnabled(false);
    Node* runner = Body("runner", {0, 0, -10});
    // The steps of 2 land exactly on z = 0, inside both boxes, so this covers a body standing in
    // the volume as well as one passing through.
    for (float z = -10; z <= 10; z += 2) {
        runner->SetLocalPosition({0, 0, z});
        Step();
    }
    EXPECT_TRUE(Take().empty());

    Teleport(runner, {0, 0, 0});
    off->SetActive(true);
    Step();
    EXPECT_EQ(Take(), (Log{"off enter runner", "runner enter off"}));
}

struct SwitchOffCase {
    const char* name;
    bool wholeNode;  // else only the collider
    // Lines of the step after the switch. A deactivated node's Recorder no longer gets reports, so
    // only the runner's line remains; with just the collider disabled both sides report.
    Log expected;
};

void PrintTo(const SwitchOffCase& c, std::ostream* os) { *os << c.name; }

class SwitchOffTest : public PhysicsTest, public ::testing::WithParamInterface<SwitchOffCase> {};

TEST_P(SwitchOffTest, VolumeSwitchedOffWhileTouchingReportsItsExitNextStep) {
    Node* gate = Box("gate", {0, 0, 0});
    Body("runner", {0, 0, 0});
    Step();
    Take();
    if (GetParam().wholeNode)
        gate->SetActive(false);
    else
        gate->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_TRUE(Take().empty());  // not before the step
    Step();
    EXPECT_EQ(Take(), GetParam().expected);
    Step();
    EXPECT_TRUE(Take().empty());

    // Back on while the body is still there: a fresh enter.
    gate->SetActive(true);
    gate->GetComponent<BoxCollider>()->SetEnabled(true);
    Step();
    EXPECT_EQ(Take(), (Log{"gate enter runner", "runner enter gate"}));
}

INSTANTIATE_TEST_SUITE_P(Physics, SwitchOffTest,
                         ::testing::Values(SwitchOffCase{"Deactivated", true, {"runner exit gate"}},
                                           SwitchOffCase{"ColliderDisabled", false,
                                                         {"gate exit runner", "runner exit gate"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Recorder reads the partner's name inside the report, so the exit must be sent before the node is
// gone. The one being destroyed gets no exit itself: just the survivor's line appears.
TEST_F(PhysicsTest, DestroyedPartnerReportsExitWhileItCanStillBeRead) {
    Node* gate = Box("gate", {0, 0, 0});
    Node* other = Box("other", {0, 0, 0});
    Node* runner = Body("runner", {0, 0, 0});
    Step();
    Take();

    engine::Destroy(gate);
    Step();  // the step still sees it; the exit comes as it is destroyed at the end of the frame
    EXPECT_EQ(Take(), (Log{"gate stay runner", "runner stay gate", "other stay runner", "runner stay other",
                           "runner exit gate"}));
    EXPECT_EQ(world_->colliderCount(), 2u);

    engine::Destroy(runner);
    Step();
    EXPECT_EQ(Take(), (Log{"other stay runner", "runner stay other", "other exit runner"}));
    Step();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(world_->contactCount(), 0u);
    (void)other;
}

// Keeps the lines the runner itself logged, in order. rfind with start 0 matches at the beginning
// of the line alone, so "gate enter runner" is dropped.
Log BodySide(const Log& log) {
    Log out;
    for (const auto& line : log)
        if (line.rfind("runner ", 0) == 0) out.push_back(line);
    return out;
}

// Destroys whatever it meets at once, from inside the report.
class Smasher : public engine::Component {
public:
    void OnTriggerEnter(Collider& o) override { engine::Engine::Instance().DestroyImmediate(o.node()); }
};

TEST_F(PhysicsTest, PartnerDestroyedInsideAReportEndsThePairCleanly) {
    Box("first", {0, 0, 0});
    Box("second", {0, 0, 0});
    Node* runner = Body("runner", {0, 0, 0});
    // Added behind the Recorder, so "runner enter first" is logged before the box is destroyed.
    runner->AddComponent<Smasher>();
    Step();
    // The destroyed box ends its pair at once: the runner's exit comes before the second pair is
    // reported, and the step still goes on to the second box.
    EXPECT_EQ(Take(), (Log{"first enter runner", "runner enter first", "runner exit first", "second enter runner",
                           "runner enter second", "runner exit second"}));
    Step();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(world_->colliderCount(), 1u);
}

// The boxes are made as b, a, c, so an order by name would show up as a failure.
TEST_F(PhysicsTest, ReportsFollowRegistrationOrderWithExitsFirst) {
    Box("b", {0, 0, 0});
    Node* a = Box("a", {0, 0, 0});
    Box("c", {0, 0, 0});
    Box("far", {0, 0, 50});
    Node* runner = Body("runner", {0, 0, 0});
    Step();
    EXPECT_EQ(BodySide(Take()), (Log{"runner enter b", "runner enter a", "runner enter c"}));

    // Enabled again, "a" now comes last.
    a->SetActive(false);
    Step();
    a->SetActive(true);
    Step();
    Take();
    Teleport(runner, {0, 0, 50});
    Step();
    EXPECT_EQ(BodySide(Take()), (Log{"runner exit b", "runner exit c", "runner exit a", "runner enter far"}));
}

struct ShapeCase {
    const char* name;
    ColliderShape shape;
    // Applied to the volume's own node, while yaw turns its parent, so the volume has to combine
    // both levels.
    glm::vec3 scale;
    float yaw;  // degrees about y
    glm::vec3 probe;  // where a body ball of radius 0.1 sits
    bool hit;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ShapeTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeTest, VolumeTakesItsNodesTransform) {
    const ShapeCase& c = GetParam();
    Node* parent = Node::Create("parent");
    parent->SetLocalPosition({0, 0, 100});
    parent->SetLocalEulerAngles({0, c.yaw, 0});
    Node* vol = Node::Create("vol", parent);
    vol->SetLocalScale(c.scale);
    Collider* col = nullptr;
    if (c.shape == ColliderShape::Box) {
        auto* b = vol->AddComponent<BoxCollider>();
        b->SetSize({2, 2, 2});
        col = b;
    } else if (c.shape == ColliderShape::Sphere) {
        col = vol->AddComponent<SphereCollider>();  // radius 0.5
    } else {
        auto* cap = vol->AddComponent<CapsuleCollider>();  // radius 0.5
        cap->SetDirection(2);
        cap->SetHeight(2.0f);
        col = cap;
    }
    col->SetIsTrigger(true);
    // The probe is given relative to the parent's position but in world axes: yaw does not turn
    // it.
    Body("runner", c.probe + glm::vec3(0, 0, 100), ColliderShape::Sphere, 0.1f);
    Step();
    EXPECT_EQ(!Take().empty(), c.hit);
}

// The probes lie just inside or outside volume plus ball. StretchedBox: half length 1 * 3 + 0.1 =
// 3.1, between 2.95 and 3.15. ScaledSphere: 0.5 * 2 + 0.1 = 1.1, between 1.05 and 1.15.
// CapsuleCap: 0.3 up and 0.5 past the segment end is about 0.58 away, under 0.6; at z = 2.1 it is
// about 0.67. CapsuleBesideCap: 0.55 sideways and 0.3 along give about 0.63, so the rounded end
// misses where a flat one would touch.
INSTANTIATE_TEST_SUITE_P(
    Physics, ShapeTest,
    ::testing::Values(
        // A box turned 45 degrees reaches sqrt(2) along x and no longer covers its old corners.
        ShapeCase{"TurnedBoxCorner", ColliderShape::Box, {1, 1, 1}, 45, {1.3f, 0, 0}, true},
        ShapeCase{"TurnedBoxOldCorner", ColliderShape::Box, {1, 1, 1}, 45, {0.95f, 0, 0.95f}, false},
        ShapeCase{"StretchedBox", ColliderShape::Box, {1, 1, 3}, 0, {0, 0, 2.95f}, true},
        ShapeCase{"StretchedBoxBeyond", ColliderShape::Box, {1, 1, 3}, 0, {0, 0, 3.15f}, false},
        // Spheres grow by their largest axis scale.
        ShapeCase{"ScaledSphere", ColliderShape::Sphere, {1, 2, 1}, 0, {1.05f, 0, 0}, true},
        ShapeCase{"ScaledSphereBeyond", ColliderShape::Sphere, {1, 2, 1}, 0, {1.15f, 0, 0}, false},
        // Capsule along z, height 2 scaled by 2: its segment runs to z = +-1.5 with radius 0.5.
        ShapeCase{"CapsuleCap", ColliderShape::Capsule, {1, 1, 2}, 0, {0, 0.3f, 2.0f}, true},
        ShapeCase{"CapsuleBeyondCap", ColliderShape::Capsule, {1, 1, 2}, 0, {0, 0.3f, 2.1f}, false},
        ShapeCase{"CapsuleSide", ColliderShape::Capsule, {1, 1, 2}, 0, {0.55f, 0, 1.0f}, true},
        ShapeCase{"CapsuleBesideCap", ColliderShape::Capsule, {1, 1, 2}, 0, {0.55f, 0, 1.8f}, false},
        ShapeCase{"TurnedCapsule", ColliderShape::Capsule, {1, 1, 2}, 90, {1.8f, 0, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A volume that stood still for a step must still follow its node when an ancestor moves it.
TEST_F(PhysicsTest, StillVolumeFollowsMovesOfItsAncestors) {
    Node* rig = Node::Create("rig");
    rig->SetLocalPosition({0, 0, 50});
    Node* arm = Node::Create("arm", rig);
    Node* gate = Box("gate", {0, 0, 0});
    // false keeps the local position, so the gate jumps to the rig's z = 50.
    gate->SetParent(arm, false);
    Node* far = Node::Create("far");
    far->SetLocalPosition({0, 0, 200});
    Body("runner", {0, 0, 0});
    Step();
    // The second step runs with nothing moved, so whatever the world keeps for a still volume is
    // in place before the rig moves.
    Step();
    EXPECT_TRUE(Take().empty());
    rig->SetLocalPosition({0, 0, 0});
    Step();
    EXPECT_EQ(Take(), (Log{"gate enter runner", "runner enter gate"}));
    gate->SetParent(far, false);
    Step();
    EXPECT_EQ(Take(), (Log{"gate exit runner", "runner exit gate"}));
    far->SetLocalPosition({0, 0, 0});
    Step();
    EXPECT_EQ(Take(), (Log{"gate enter runner", "runner enter gate"}));
}

// A gently bending trail, like one laid over a curving road.
std::vector<engine::SplinePoint> TrailPoints() {
    std::vector<engine::SplinePoint> pts;
    for (int i = 0; i < 5; ++i) {
        float a = 0.25f * static_cast<float>(i);
        glm::vec3 pos(20.0f * std::sin(a), 1.6f, 25.0f * static_cast<float>(i));
        // The derivative of pos by i: x changes by 20 * 0.25 * cos(a) = 5 cos(a) and z by 25, so
        // the handles follow the bend.
        glm::vec3 dir = glm::normalize(glm::vec3(5.0f * std::cos(a), 0.0f, 25.0f));
        engine::SplinePoint p;
        p.position = pos;
        p.tangent = pos - dir * 8.0f;
        p.tangent2 = pos + dir * 8.0f;
        pts.push_back(p);
    }
    return pts;
}

// The clip range is set on the SplineMesh, and the TubeCollider on the same node has to follow it
// without a call of its own.
TEST_F(PhysicsTest, TubeFollowsTheTrailsClipStart) {
    Node* trail = Node::Create("trail");
    Node* model = Node::Create("model", trail);
    auto* curve = model->AddComponent<engine::SplineComputer>();
    curve->SetPoints(TrailPoints());
    auto* mesh = model->AddComponent<engine::SplineMesh>();
    auto* tube = model->AddComponent<engine::TubeCollider>();
    tube->SetRadius(0.5f);
    tube->SetIsTrigger(true);
    model->AddComponent<Recorder>();
    // Beside the line: the ball's reach plus the tube's is 1.0.
    auto beside = [&](double percent, float offset) {
        auto s = curve->Evaluate(percent);
        return s.position + s.right() * offset;
    };
    Node* runner = Body("runner", beside(0.1, 1.1f), ColliderShape::Sphere, 0.5f);
    Step();
    EXPECT_TRUE(Take().empty());

    // Riding: the body moves along and the clip start follows just behind it.
    Teleport(runner, beside(0.1, 0.9f));
    Step();
    EXPECT_EQ(BodySide(Take()), Log{"runner enter model"});
    // Moves from 0.12 to 0.50 of the curve with the clip start 0.005 behind. A change of the clip
    // must not break the contact, so an exit and a new enter in place of a stay fails.
    for (int k = 1; k <= 20; ++k) {
        double at = 0.1 + 0.02 * k;
        runner->SetLocalPosition(beside(at, 0.0f));
        mesh->SetClipFrom(at - 0.005);
        Step();
        ASSERT_EQ(BodySide(Take()), Log{"runner stay model"}) << "step " << k;
    }
    // The clip start passes the body: the part under it is gone.
    mesh->SetClipFrom(0.6);
    // The body rests at 0.5 and does not move; the exit comes from the clip start at 0.6 alone.
    Step();
    EXPECT_EQ(Take(), (Log{"model exit runner", "runner exit model"}));

    // A tube clipped to nothing is no volume at all.
    Teleport(runner, beside(0.9, 0.0f));
    mesh->SetClipRange(1.0, 1.0);
    Step();
    EXPECT_TRUE(Take().empty());
}

TEST_F(PhysicsTest, IgnoredLayersDoNotMeet) {
    Node* gate = Box("gate", {0, 0, 0});
    gate->SetLayer(8);
    Node* runner = Body("runner", {0, 0, 0});
    runner->SetLayer(9);
    // Set as (9, 8) and read back as (8, 9): the order of the two layers must not matter.
    world_->IgnoreLayerCollision(9, 8);
    Step();
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(world_->GetIgnoreLayerCollision(8, 9));
    world_->IgnoreLayerCollision(8, 9, false);
    Step();
    EXPECT_EQ(Take(), (Log{"gate enter runner", "runner enter gate"}));
    EXPECT_THROW(world_->IgnoreLayerCollision(32, 0), std::invalid_argument);
}

TEST_F(PhysicsTest, NeitherSideATriggerMeansNoReport) {
    Node* gate = Box("gate", {0, 0, 0});
    gate->GetComponent<BoxCollider>()->SetIsTrigger(false);
    Node* runner = Body("runner", {0, 0, 0});
    Step();
    EXPECT_TRUE(Take().empty());
    // Now the trigger is on the body's side. One trigger in the pair is enough, and both sides
    // still get the report.
    runner->GetComponent<SphereCollider>()->SetIsTrigger(true);
    Step();
    EXPECT_EQ(Take(), (Log{"gate enter runner", "runner enter gate"}));
}

// The colliders stand alone on the stack, attached to no node, so this checks the field reading
// itself.
TEST(ColliderFields, ReadAndRefuseBadValues) {
    BoxCollider box;
    auto json = nlohmann::json::parse(R"({"isTrigger": true, "center": [0, 0.8, 0], "size": [2, 1, 0.5]})");
    engine::JsonFieldReader in(json);
    box.Fields(in);
    EXPECT_TRUE(box.isTrigger());
    EXPECT_EQ(box.size(), glm::vec3(2, 1, 0.5f));
    EXPECT_FLOAT_EQ(box.center().y, 0.8f);

    CapsuleCollider cap;
    auto axis = nlohmann::json::parse(R"({"direction": 3})");
    engine::JsonFieldReader badAxis(axis);
    EXPECT_THROW(cap.Fields(badAxis), std::invalid_argument);
    SphereCollider ball;
    auto radius = nlohmann::json::parse(R"({"radius": -1})");
    engine::JsonFieldReader badRadius(radius);
    EXPECT_THROW(ball.Fields(badRadius), std::invalid_argument);
    engine::TubeCollider tube;
    EXPECT_THROW(tube.SetClipRange(0.6, 0.4), std::invalid_argument);
}

}  // namespace
