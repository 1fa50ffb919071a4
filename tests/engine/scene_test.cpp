#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/time/engine.h"
#include "test_support.h"

namespace {

using engine::Component;
using engine::Node;

std::vector<std::string>* gLog = nullptr;

class Probe : public Component {
public:
    LUMO_COMPONENT(Probe)
    std::string id = "p";
    int updates = 0, fixed = 0, late = 0;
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
        engine::ComponentRegistry::Get().Register<Probe>();
        gLog = &log;
    }
    void TearDown() override {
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
    c->SetParent(a);
    EXPECT_TRUE(c->activeInHierarchy());
}

TEST_F(SceneTest, FindByPathAndComponentByType) {
    Node* game = Node::Create("Game_3D");
    Node* road = Node::Create("Road", game);
    Node::Create("Piece", road);
    road->AddComponent<Probe>();
    EXPECT_EQ(game->Find("Road"), road);
    EXPECT_EQ(game->Find("Road/Piece")->name(), "Piece");
    EXPECT_EQ(game->Find("Road/Missing"), nullptr);
    EXPECT_EQ(eng().scene().Find("Game_3D/Road"), road);
    EXPECT_NE(road->GetComponent<Probe>(), nullptr);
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
    EXPECT_TRUE(k);
    EXPECT_FALSE(d);
}

TEST_F(SceneTest, WorldTransformComposesParents) {
    Node* a = Node::Create("A");
    a->SetLocalPosition({10, 0, 0});
    a->SetLocalEulerAngles({0, 90, 0});
    Node* b = Node::Create("B", a);
    b->SetLocalPosition({0, 0, 1});
    glm::vec3 p = b->position();
    EXPECT_NEAR(p.x, 11, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    b->SetParent(nullptr, true);
    EXPECT_NEAR(b->position().x, 11, 1e-5);
}

}  // namespace
