/*
 * Checks nodes and components in a running engine: the order of lifecycle hooks, lookup, copying,
 * scene changes, shutdown and cached world transforms. Probe writes its hooks to the log gLog
 * points at, and SceneTest directs that pointer to its own vector for the length of a test, so
 * whole sequences can be compared. Most hooks run inside the call that causes them, while Start,
 * updates and deferred destruction wait for Step. The parameterised tests apply one edit to a
 * small chain of nodes and compare the leaf's world values with figures worked out by hand.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/scene/engine.h"
#include "test_support.h"

namespace {

using engine::Component;
using engine::Node;

// Null outside a SceneTest; Probe then logs nothing.
std::vector<std::string>* gLog = nullptr;

class Probe : public Component {
public:
    LUMO_COMPONENT(Probe)
    std::string id = "p";
    int updates = 0, fixed = 0, late = 0;
    // Only id is visited, so it is the value that has to survive Instantiate; the counters are not
    // part of the fields.
    void Fields(engine::FieldVisitor& v) override { v.Field("id", id); }
    void Awake() override { Log("awake"); }
    void OnEnable() override { Log("enable"); }
    void Start() override { Log("start"); }
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixed; }
    void LateUpdate() override { ++late; }
    void OnDisable() override { Log("disable"); }
    void OnDestroy() override { Log("destroy"); }
    void Log(const char* what) {
        if (gLog) gLog->push_back(id + ":" + what);
    }
};

class SceneTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::ComponentRegistry::Instance().Register<Probe>();
        gLog = &log;
    }
    void TearDown() override {
        // The base tears down first, while the log still exists for hooks that run then. Clearing
        // the pointer afterwards keeps a later Probe from writing into a destroyed vector.
        EngineTest::TearDown();
        gLog = nullptr;
    }
    std::vector<std::string> log;
};

TEST_F(SceneTest, LifecycleFollowsActivationAndDestroyIsDeferred) {
    Node* parent = Node::Create("Parent");
    Node* child = Node::Create("Child", parent);
    parent->SetActive(false);
    auto* p = child->AddComponent<Probe>();
    EXPECT_TRUE(log.empty()) << "no hooks while the hierarchy is inactive";

    parent->SetActive(true);
    // Awake and OnEnable run inside SetActive, before it returns; Start waits for the next step
    // and comes ahead of the first Update.
    EXPECT_EQ(log, (std::vector<std::string>{"p:awake", "p:enable"}));
    Step();
    EXPECT_EQ(log.back(), "p:start");
    EXPECT_EQ(p->updates, 1);
    EXPECT_EQ(p->fixed, 1);
    EXPECT_EQ(p->late, 1);

    child->SetActive(false);
    EXPECT_EQ(log.back(), "p:disable");
    EXPECT_FALSE(child->activeInHierarchy());
    Step();
    EXPECT_EQ(p->updates, 1) << "inactive components get no updates";

    child->SetActive(true);
    // Reads as null once the node is gone, so the test can ask about it after destruction without
    // touching a dangling pointer.
    engine::Weak<Node> weak(child);
    engine::Destroy(child);
    EXPECT_TRUE(weak) << "destroy waits for the end of the frame";
    Step();
    EXPECT_FALSE(weak);
    EXPECT_EQ(log.back(), "p:destroy");
    EXPECT_EQ(parent->childCount(), 0u);
}

TEST_F(SceneTest, ActiveInHierarchyDependsOnEveryAncestor) {
    Node* a = Node::Create("A");
    Node* b = Node::Create("B", a);
    Node* c = Node::Create("C", b);
    b->SetActive(false);
    EXPECT_TRUE(c->activeSelf());
    EXPECT_FALSE(c->activeInHierarchy());
    // The new parent is active and the node's own flag never changed, so moving it is enough to
    // make it active.
    c->SetParent(a);
    EXPECT_TRUE(c->activeInHierarchy());
}

TEST_F(SceneTest, FindByPathAndComponentByType) {
    Node* game = Node::Create("Game_3D");
    Node* road = Node::Create("Road", game);
    Node::Create("Piece", road);
    road->AddComponent<Probe>();
    // A node's path starts at its children and leaves out its own name; a scene's path starts with
    // the name of a top-level node.
    EXPECT_EQ(game->Find("Road"), road);
    EXPECT_EQ(game->Find("Road/Piece")->name(), "Piece");
    EXPECT_EQ(game->Find("Road/Missing"), nullptr);
    EXPECT_EQ(eng().scene().Find("Game_3D/Road"), road);
    EXPECT_NE(road->GetComponent<Probe>(), nullptr);
    // GetComponent looks at the node alone, GetComponentInChildren also below it.
    EXPECT_EQ(game->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(game->GetComponentInChildren<Probe>(), road->GetComponent<Probe>());
}

TEST_F(SceneTest, InstantiateCopiesTreeFieldsAndWakesCopies) {
    auto tmpl = Node::CreateDetached("Tile");
    auto* proto = tmpl->AddComponent<Probe>();
    proto->id = "tmpl";
    Node* sub = Node::Create("Sub", tmpl.get());
    sub->SetLocalPosition({1, 2, 3});
    EXPECT_TRUE(log.empty()) << "templates never run hooks";

    Node* copy = tmpl->Instantiate();
    ASSERT_NE(copy, tmpl.get());
    EXPECT_EQ(copy->GetComponent<Probe>()->id, "tmpl");
    EXPECT_EQ(copy->Find("Sub")->localPosition(), glm::vec3(1, 2, 3));
    // The hooks already log the copied id, so the fields are in place before Awake runs.
    EXPECT_EQ(log, (std::vector<std::string>{"tmpl:awake", "tmpl:enable"}));
    copy->GetComponent<Probe>()->id = "changed";
    EXPECT_EQ(proto->id, "tmpl") << "a deep copy, not a share";
}

TEST_F(SceneTest, SurvivorsOutliveSceneChange) {
    Node* keep = Node::Create("Keep");
    Node* drop = Node::Create("Drop");
    engine::DontDestroyOnLoad(keep);
    engine::Weak<Node> k(keep), d(drop);
    eng().OpenScene(std::make_unique<engine::Scene>("Next", "next"));
    // No step is taken: the old scene's nodes are gone as soon as OpenScene returns, except those
    // marked to survive.
    EXPECT_TRUE(k);
    EXPECT_FALSE(d);
}

// Reaches into another tree as it is switched off, as a screen paying out through a service does.
class Reacher : public Component {
public:
    engine::Weak<Node> other;
    // Has to be set before the component is first disabled, since OnDisable writes through it
    // unchecked.
    std::vector<std::string>* seen = nullptr;
    void OnDisable() override {
        seen->push_back(std::string(other ? "found " : "lost ") + (other ? other->name() : "") +
                        (engine::Engine::Instance().stopping() ? " while stopping" : ""));
    }
};

TEST_F(SceneTest, StoppingSwitchesEveryTreeOffBeforeAnyIsDestroyed) {
    Node* service = Node::Create("Service");
    engine::DontDestroyOnLoad(service);
    service->AddComponent<Probe>()->id = "service";
    Node* first = Node::Create("First");
    first->AddComponent<Probe>()->id = "first";
    Node* last = Node::Create("Last");
    last->AddComponent<Probe>()->id = "last";
    // A local that both Reachers write to; Stop destroys them before it goes out of scope.
    std::vector<std::string> seen;
    auto* early = first->AddComponent<Reacher>();
    early->other = service;
    early->seen = &seen;
    // The persistent node looks at one in the ordinary scene, which is switched off and destroyed
    // ahead of it. Stopping tree by tree would log "lost" here.
    auto* late = service->AddComponent<Reacher>();
    late->other = last;
    late->seen = &seen;
    // Drops the awake and enable entries, so only the shutdown is compared.
    log.clear();

    eng().Stop();
    EXPECT_EQ(seen, (std::vector<std::string>{"found Service while stopping", "found Last while stopping"}));
    // All disables come first, in creation order with the persistent scene last. Destruction then
    // runs through the ordinary scene's trees in reverse, and again ends with the persistent one.
    EXPECT_EQ(log, (std::vector<std::string>{"first:disable", "last:disable", "service:disable", "last:destroy",
                                             "first:destroy", "service:destroy"}));
    EXPECT_EQ(eng().scene().rootCount(), 0u);
    EXPECT_EQ(eng().persistentScene().rootCount(), 0u);
    eng().Stop();  // once is enough
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(SceneTest, WorldTransformComposesParents) {
    Node* a = Node::Create("A");
    a->SetLocalPosition({10, 0, 0});
    a->SetLocalEulerAngles({0, 90, 0});
    Node* b = Node::Create("B", a);
    b->SetLocalPosition({0, 0, 1});
    // A quarter turn about y carries the local offset (0, 0, 1) to (1, 0, 0), so B lies at 10 + 1
    // = 11 on x.
    glm::vec3 p = b->position();
    EXPECT_NEAR(p.x, 11, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    b->SetParent(nullptr, true);
    EXPECT_NEAR(b->position().x, 11, 1e-5);
}

struct Chain {
    Node* a;  // (10, 0, 0)
    Node* b;  // under a, (0, 0, 1)
    Node* c;  // under b, (0, 1, 0)
    Node* d;  // top level, (0, 5, 0)
};

// One edit and the world values the leaf c must have afterwards; scale is one number because each
// case scales evenly.
struct CachedEditCase {
    const char* name;
    std::function<void(Chain&)> edit;
    glm::vec3 position;
    glm::vec3 forward;
    float scale;
};

// GoogleTest finds this by argument lookup and shows the name instead of the struct's raw bytes.
void PrintTo(const CachedEditCase& c, std::ostream* os) { *os << c.name; }

class CachedWorldTest : public SceneTest, public ::testing::WithParamInterface<CachedEditCase> {};

// The leaf's world values are read first, so each edit above or around it must reach its cache.
TEST_P(CachedWorldTest, EditAboveTheLeafReachesItsWorldValues) {
    const auto& param = GetParam();
    Chain ch{Node::Create("A"), nullptr, nullptr, Node::Create("D")};
    ch.b = Node::Create("B", ch.a);
    ch.c = Node::Create("C", ch.b);
    ch.a->SetLocalPosition({10, 0, 0});
    ch.b->SetLocalPosition({0, 0, 1});
    ch.c->SetLocalPosition({0, 1, 0});
    ch.d->SetLocalPosition({0, 5, 0});
    // These reads fill the caches, the inverse matrix included; without them an edit would have
    // nothing stale to refresh. The leaf starts at (10, 1, 1).
    ASSERT_NEAR(ch.c->position().y, 1, 1e-5);
    ASSERT_NEAR(ch.c->worldToLocalMatrix()[3].x, -10, 1e-5);

    param.edit(ch);
    for (int i = 0; i < 2; ++i) {  // the second read comes from the refreshed cache
        const glm::vec3 p = ch.c->position(), f = ch.c->forward(), at = ch.c->TransformPoint({0, 0, 0});
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(p[k], param.position[k], 1e-4) << "position " << k;
            EXPECT_NEAR(at[k], param.position[k], 1e-4) << "matrix " << k;
            EXPECT_NEAR(f[k], param.forward[k], 1e-4) << "forward " << k;
            EXPECT_NEAR(ch.c->lossyScale()[k], param.scale, 1e-4) << "scale " << k;
            EXPECT_NEAR(ch.c->InverseTransformPoint(param.position)[k], 0, 1e-4) << "inverse " << k;
        }
    }
}

// The leaf lies (0, 1, 1) from A. Turning A by 90 degrees makes that (1, 1, 0), giving (11, 1, 0);
// doubling A's scale makes it (0, 2, 2), giving (10, 2, 2).
INSTANTIATE_TEST_SUITE_P(
    Scene, CachedWorldTest,
    ::testing::Values(
        CachedEditCase{"MoveGrandparent", [](Chain& c) { c.a->SetLocalPosition({20, 0, 0}); }, {20, 1, 1}, {0, 0, 1}, 1},
        CachedEditCase{"TurnGrandparent", [](Chain& c) { c.a->SetLocalEulerAngles({0, 90, 0}); }, {11, 1, 0}, {1, 0, 0}, 1},
        CachedEditCase{"ScaleGrandparent", [](Chain& c) { c.a->SetLocalScale({2, 2, 2}); }, {10, 2, 2}, {0, 0, 1}, 2},
        CachedEditCase{"WorldMoveOfParent", [](Chain& c) { c.b->SetPosition({0, 0, 0}); }, {0, 1, 0}, {0, 0, 1}, 1},
        CachedEditCase{"TranslateGrandparent", [](Chain& c) { c.a->Translate({0, 0, -1}); }, {10, 1, 0}, {0, 0, 1}, 1},
        CachedEditCase{"ReparentKeepingLocal", [](Chain& c) { c.c->SetParent(c.d, false); }, {0, 6, 0}, {0, 0, 1}, 1},
        CachedEditCase{"ReparentToTop", [](Chain& c) { c.c->SetParent(nullptr, false); }, {0, 1, 0}, {0, 0, 1}, 1},
        CachedEditCase{"ReparentThenMoveNewParent",
                       [](Chain& c) {
                           // Keeping the world place (10, 1, 1) under D at (0, 5, 0) gives the
                           // local position (10, -4, 1). The read that follows refreshes the
                           // cache, so the next edit must reach the leaf through its new parent.
                           c.c->SetParent(c.d, true);
                           (void)c.c->position();
                           // 15 - 4 = 11 on y.
                           c.d->SetLocalPosition({0, 15, 0});
                       },
                       {10, 11, 1}, {0, 0, 1}, 1},
        CachedEditCase{"ReparentParentThenTurnIt",
                       [](Chain& c) {
                           c.b->SetParent(c.d, false);
                           (void)c.c->position();
                           // The leaf is (0, 1, 1) from D, which the turn makes (1, 1, 0); with D
                           // at height 5 that is (1, 6, 0).
                           c.d->SetLocalEulerAngles({0, 90, 0});
                       },
                       {1, 6, 0}, {1, 0, 0}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, TransformVersionChangesOnlyWhenTheWorldTransformMayHave) {
    Node* a = Node::Create("A");
    Node* b = Node::Create("B", a);
    Node* other = Node::Create("Other");
    // Versions are compared only for being equal or not; no particular value or step is expected.
    const auto v0 = b->transformVersion();
    (void)b->position();
    // Neither a move of an unrelated node nor a new name touches B's world transform, so its
    // version must hold.
    other->SetLocalPosition({1, 2, 3});
    b->SetName("renamed");
    EXPECT_EQ(b->transformVersion(), v0);
    a->SetLocalPosition({1, 0, 0});
    const auto v1 = b->transformVersion();
    EXPECT_NE(v1, v0);
    a->SetLocalPosition({2, 0, 0});  // two changes between readings still tell
    a->SetLocalPosition({3, 0, 0});
    EXPECT_NE(b->transformVersion(), v1);
    const auto v2 = b->transformVersion();
    // B itself is not moved, but a new parent gives its unchanged local position another place in
    // the world.
    b->SetParent(other, false);
    EXPECT_NE(b->transformVersion(), v2);
}

}  // namespace
