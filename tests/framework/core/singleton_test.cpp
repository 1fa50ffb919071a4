/*
 * Checks when singletons are made, initialised, replaced and destroyed, for a plain base and for
 * two bases whose instance is a component on a scene node. Sample services count their Init calls,
 * and the plain one also its constructions. An instance belongs to the engine::Services object
 * that was current when it was made, so several tests open one in a scope and look at what is left
 * once it ends. Tests shared by both component bases run once for each through a typed suite.
 */
#include <atomic>
#include <barrier>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

#include <gtest/gtest.h>

#include "engine/scene/engine.h"
#include "engine/scene/services.h"
#include "framework/core/singleton.h"
#include "test_support.h"

namespace {

using engine::Node;

class PlainService : public framework::Singleton<PlainService> {
public:
    // Slow construction widens the window in which a second thread could slip past the first test.
    PlainService() {
        ++constructed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Shared by all instances, so it shows whether a second one was ever made, while inits below
    // belongs to a single instance. Both are atomic because one test asks from two threads.
    static inline std::atomic<int> constructed{0};
    std::atomic<int> inits{0};

protected:
    void Init() override { ++inits; }
};

class MonoService : public framework::MonoSingleton<MonoService> {
public:
    static inline int inits = 0;

protected:
    void Init() override { ++inits; }
};

class SerializedService : public framework::SerializedMonoSingleton<SerializedService> {
public:
    static inline int inits = 0;

protected:
    void Init() override { ++inits; }
};

TEST(SingletonTest, InstanceIsMadeOnceAndInitRunsOnce) {
    PlainService::constructed = 0;
    PlainService& a = PlainService::Instance();
    PlainService& b = PlainService::Instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(PlainService::constructed, 1);
    EXPECT_EQ(a.inits, 1);
}

TEST(SingletonTest, TwoThreadsAskingAtOnceGetTheSameInstance) {
    PlainService::constructed = 0;
    // Releases both threads together, so the second one asks while the first is still inside the
    // 20 ms constructor.
    std::barrier start(2);
    PlainService* seen[2] = {nullptr, nullptr};
    auto ask = [&](int i) {
        start.arrive_and_wait();
        // Each thread writes only its own slot, and the slots are read only after both joins, so
        // the array needs no lock.
        seen[i] = &PlainService::Instance();
    };
    std::thread t0(ask, 0), t1(ask, 1);
    t0.join();
    t1.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(PlainService::constructed, 1);
    EXPECT_EQ(seen[0]->inits, 1);
}

TEST(SingletonTest, TheOwnerThatWasCurrentEndsItAndTheNextInstanceIsFresh) {
    PlainService* first = nullptr;
    {
        engine::Services run;
        EXPECT_FALSE(PlainService::HasInstance()) << "asking never makes one";
        // This pointer dangles once the scope ends and must not be dereferenced after it.
        first = &PlainService::Instance();
        EXPECT_TRUE(PlainService::HasInstance());
        EXPECT_TRUE(run.Holds<PlainService>());
    }
    EXPECT_FALSE(PlainService::HasInstance());
    // A new instance could land at the old address, so the test counts constructions from zero
    // instead of comparing pointers.
    PlainService::constructed = 0;
    PlainService& second = PlainService::Instance();
    EXPECT_EQ(PlainService::constructed, 1);
    EXPECT_EQ(second.inits, 1);
    (void)first;
}

// Both component bases share the same creation rules.
template <class T>
class ComponentSingletonTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The counter is static and would otherwise carry over from the previous test in the same
        // process.
        T::inits = 0;
    }
};
using ComponentSingletons = ::testing::Types<MonoService, SerializedService>;
TYPED_TEST_SUITE(ComponentSingletonTest, ComponentSingletons);

TYPED_TEST(ComponentSingletonTest, InstanceMakesOneNodeNamedAfterTheType) {
    EXPECT_FALSE(TypeParam::HasInstance());
    TypeParam& a = TypeParam::Instance();
    TypeParam& b = TypeParam::Instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(TypeParam::inits, 1);
    EXPECT_TRUE(TypeParam::HasInstance());
    ASSERT_NE(a.node(), nullptr);
    // The node is expected to carry the bare type name without its namespace, and to be found in
    // the current scene under it.
    const char* expected = std::is_same_v<TypeParam, MonoService> ? "MonoService" : "SerializedService";
    EXPECT_EQ(a.node()->name(), expected);
    EXPECT_EQ(this->eng().scene().Find(expected), a.node());
}

TYPED_TEST(ComponentSingletonTest, DestroyedNodeCountsAsAbsentAndIsRemade) {
    TypeParam& first = TypeParam::Instance();
    engine::Weak<Node> firstNode(first.node());
    engine::Destroy(first.node());
    EXPECT_TRUE(TypeParam::HasInstance()) << "the node goes only at the end of the frame";
    this->Step();
    ASSERT_FALSE(firstNode);
    EXPECT_FALSE(TypeParam::HasInstance());

    TypeParam& second = TypeParam::Instance();
    EXPECT_TRUE(TypeParam::HasInstance());
    // Init runs once for each instance the base makes, so the remade one brings the count to 2.
    EXPECT_EQ(TypeParam::inits, 2);
    ASSERT_NE(second.node(), nullptr);
    EXPECT_TRUE(second.node()->isLive());
}

TYPED_TEST(ComponentSingletonTest, CreateInstanceUsesTheGivenNodeOnlyWhenAbsent) {
    Node* host = Node::Create("Host");
    // With no instance present, this adds the component to the given node and runs Init. The
    // second call, with an instance present, leaves its node untouched.
    TypeParam::CreateInstance(host);
    ASSERT_TRUE(TypeParam::HasInstance());
    EXPECT_EQ(TypeParam::Instance().node(), host);
    EXPECT_EQ(TypeParam::inits, 1);

    Node* other = Node::Create("Other");
    TypeParam::CreateInstance(other);
    EXPECT_EQ(other->componentCount(), 0u);
    EXPECT_EQ(TypeParam::Instance().node(), host);
    EXPECT_EQ(TypeParam::inits, 1);
}

TYPED_TEST(ComponentSingletonTest, SetInstanceNullLeavesTheOldComponentInPlace) {
    TypeParam& first = TypeParam::Instance();
    engine::Weak<TypeParam> firstWeak(&first);
    // Only the stored reference is dropped. The old component keeps living on its node, so first
    // may still be used below.
    TypeParam::SetInstanceNull();
    EXPECT_FALSE(TypeParam::HasInstance());

    TypeParam& second = TypeParam::Instance();
    EXPECT_NE(&first, &second);
    EXPECT_NE(first.node(), second.node());
    EXPECT_EQ(TypeParam::inits, 2);
    // A destruction requested earlier would take effect here, so the checks come after the step.
    this->Step();
    EXPECT_TRUE(firstWeak) << "forgetting the instance must not destroy it";
    EXPECT_TRUE(first.node()->isLive());
}

TYPED_TEST(ComponentSingletonTest, AnOwnerEndingWhileTheEngineRunsDestroysOnlyWhatTheBaseMade) {
    Node* host = Node::Create("Host");
    engine::Weak<Node> made;
    {
        // The first scope lets the base make its own node, and the owner's end removes that node
        // whole. The second hands over an existing node, so only the added component is removed.
        engine::Services run;
        made = TypeParam::Instance().node();
    }
    // Read without a Step, so the node has to be gone as soon as the owner ends, unlike with
    // engine::Destroy.
    EXPECT_FALSE(made) << "the node made for it goes with it";
    EXPECT_FALSE(TypeParam::HasInstance());
    {
        engine::Services run;
        TypeParam::CreateInstance(host);
        EXPECT_EQ(host->componentCount(), 1u);
    }
    EXPECT_EQ(host->componentCount(), 0u) << "the component goes, the node it was given stays";
    EXPECT_TRUE(host->isLive());
    EXPECT_FALSE(TypeParam::HasInstance());
}

// Asks for the singleton as it is switched off.
template <class T>
class AsksWhenSwitchedOff : public engine::Component {
public:
    // Points at a string owned by the test, so the message can be read without touching the
    // component after the engine has stopped.
    std::string* refusal = nullptr;
    void OnDisable() override {
        try {
            T::Instance();
        } catch (const std::logic_error& e) {
            *refusal = e.what();
        }
    }
};

TYPED_TEST(ComponentSingletonTest, NoneIsMadeWhileTheEngineStops) {
    std::string refusal;
    Node::Create("Screen")->AddComponent<AsksWhenSwitchedOff<TypeParam>>()->refusal = &refusal;
    // Stopping switches the component off, so its OnDisable asks for the singleton in the middle
    // of the shutdown. If nothing were thrown, refusal would stay empty and the comparison below
    // would fail.
    this->eng().Stop();
    const std::string name = std::is_same_v<TypeParam, MonoService> ? "MonoService" : "SerializedService";
    EXPECT_EQ(refusal, name + ": no instance can be made while the engine stops");
    EXPECT_EQ(TypeParam::inits, 0);
    EXPECT_FALSE(TypeParam::HasInstance());
}

class MonoSingletonTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MonoService::inits = 0;
    }
};

TEST_F(MonoSingletonTest, SetInstanceReplacesWithoutInit) {
    Node* host = Node::Create("SceneService");
    auto* registered = host->AddComponent<MonoService>();
    // Registering an existing component bypasses creation, so Init is not run for it and the count
    // stays 0.
    MonoService::SetInstance(registered);
    EXPECT_EQ(&MonoService::Instance(), registered);
    EXPECT_EQ(MonoService::inits, 0);

    // Replacing a present instance is allowed; the last one registered wins.
    auto* replacement = Node::Create("Replacement")->AddComponent<MonoService>();
    MonoService::SetInstance(replacement);
    EXPECT_EQ(&MonoService::Instance(), replacement);
    EXPECT_EQ(MonoService::inits, 0);
}

TEST_F(MonoSingletonTest, ARegisteredInstanceIsLeftInItsSceneWhenTheOwnerEnds) {
    engine::Weak<MonoService> registered;
    {
        engine::Services run;
        MonoService::Instance();  // made, then replaced by the scene's own
        registered = Node::Create("SceneService")->AddComponent<MonoService>();
        MonoService::SetInstance(registered.get());
    }
    EXPECT_TRUE(registered) << "not the base's to destroy";
    // The registered component lives on, but the singleton no longer refers to it.
    EXPECT_FALSE(MonoService::HasInstance());
}

}  // namespace
