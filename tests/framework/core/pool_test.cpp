/*
 * Exercises two kinds of object pool, Pool for plain objects and MonoPool for components on scene
 * nodes, and a PoolGroup that reaches pools by key. Objects come out through GetObjectFromPool and
 * go back through their own RecycleToPool, and the tests follow them by instance id, by the free
 * and total counts and by hook counters. Scene tests hold nodes through Weak references and call
 * Step before checking them, because destroyed nodes go only at the end of the frame.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/math/math.h"
#include "engine/scene/engine.h"
#include "framework/core/mono_pool.h"
#include "framework/core/mono_pool_object.h"
#include "framework/core/pool.h"
#include "framework/core/pool_group.h"
#include "test_support.h"

namespace {

using engine::Node;
using engine::Weak;
using framework::IMonoPoolObject;
using framework::IPoolObject;
using framework::MonoPool;
using framework::MonoPoolObject;
using framework::Pool;
using framework::PoolGroup;

// Plain pooled object that reports its hooks and its death.
struct Item : framework::PoolObject {
    explicit Item(int* destroyed) : destroyed(destroyed) {}
    // The counter lives outside the object, so it can still be read once the object is gone.
    ~Item() override { ++*destroyed; }
    void OnPoolObjectReset() override { ++resets; }
    void OnBeforeRecycle() override { ++recycles; }
    void OnDispose() override {
        PoolObject::OnDispose();
        ++disposes;
    }
    int* destroyed;
    int resets = 0, recycles = 0, disposes = 0;
};

class PlainPool {
public:
    // The factory captures this, so a PlainPool has to stay at the address where it was built.
    Pool pool{[this] { return std::make_unique<Item>(&destroyed); }};
    int destroyed = 0;
    // The static_cast holds because the factory makes nothing but Items.
    Item* Get() { return static_cast<Item*>(pool.GetObjectFromPool()); }
};

TEST(PoolTest, HandsOutTheMostRecentlyGivenBackAndResetsIt) {
    PlainPool p;
    Item* a = p.Get();
    Item* b = p.Get();
    Item* c = p.Get();
    // Ids follow creation order and start at 0.
    EXPECT_EQ(a->InstanceId(), 0u);
    EXPECT_EQ(b->InstanceId(), 1u);
    EXPECT_EQ(c->InstanceId(), 2u);
    EXPECT_TRUE(a->IsUsing() && b->IsUsing() && c->IsUsing());
    EXPECT_EQ(a->resets + b->resets + c->resets, 0) << "new objects come as the factory made them";

    b->RecycleToPool();
    EXPECT_FALSE(b->IsUsing());
    EXPECT_EQ(b->recycles, 1);
    EXPECT_EQ(p.pool.FreeCount(), 1u);

    // b is the only free object, so it comes back out instead of a fourth being made. ObjectCount
    // covers free and handed-out objects alike and stays at 3.
    EXPECT_EQ(p.Get(), b);
    EXPECT_TRUE(b->IsUsing());
    EXPECT_EQ(b->resets, 1);
    EXPECT_EQ(p.pool.ObjectCount(), 3u);
}

TEST(PoolTest, IdsAreNotReusedAfterRelease) {
    PlainPool p;
    for (int i = 0; i < 3; ++i) p.Get();
    p.pool.RecycleUsingObjects();
    EXPECT_EQ(p.pool.FreeCount(), 3u);
    p.pool.ReleaseFreeObjects();
    EXPECT_EQ(p.destroyed, 3);
    EXPECT_EQ(p.pool.ObjectCount(), 0u);
    // Ids 0, 1 and 2 were used up by the destroyed objects. The counter carries on from there
    // although the pool is empty, so an old id cannot be mistaken for a new object.
    EXPECT_EQ(p.Get()->InstanceId(), 3u);
}

TEST(PoolTest, GivingBackAFreeObjectTwiceStoresItOnce) {
    PlainPool p;
    Item* a = p.Get();
    // The copy is taken before the object goes back, so calling it afterwards tries to return an
    // object that is already free.
    auto recycle = a->RecycleFunction();  // a caller holding on to the callback
    a->RecycleToPool();
    recycle();
    EXPECT_EQ(p.pool.FreeCount(), 1u);
    EXPECT_EQ(a->recycles, 1);
    EXPECT_EQ(p.Get(), a);
    // With a stored once, the first Get empties the free stack and this one has to make a new
    // object. A duplicate entry would hand a to both callers.
    EXPECT_NE(p.Get(), a) << "the same object must not be handed out twice";
}

TEST(PoolTest, DisposeGivesBackOrForgetsHandedOutObjects) {
    for (bool recycle : {true, false}) {
        SCOPED_TRACE(recycle ? "Dispose(true)" : "Dispose(false)");
        PlainPool p;
        Item* out = p.Get();
        Item* free = p.Get();
        free->RecycleToPool();
        // Dispose(true) first takes back the handed-out object and then destroys both, giving 2.
        // Dispose(false) destroys only the free one, giving 1.
        p.pool.Dispose(recycle);
        EXPECT_EQ(p.pool.ObjectCount(), 0u);
        EXPECT_EQ(p.pool.FreeCount(), 0u);
        if (recycle) {
            EXPECT_EQ(p.destroyed, 2);
        } else {
            EXPECT_EQ(p.destroyed, 1) << "a handed-out object stays alive";
            EXPECT_TRUE(out->IsUsing());
            // Forgetting an object clears its recycle callback. RecycleToPool then does nothing:
            // the hook does not run, the object still counts as in use and the pool stays empty.
            EXPECT_FALSE(out->RecycleFunction());
            out->RecycleToPool();
            EXPECT_EQ(out->recycles, 0);
            EXPECT_EQ(p.pool.FreeCount(), 0u);
        }
    }
}

TEST(PoolTest, RemoveUnlinkForgetsOnlyHandedOutObjects) {
    PlainPool p;
    Item* out = p.Get();
    p.Get()->RecycleToPool();
    // One object is out and one is free, so the total drops from 2 to 1. Nothing is destroyed; the
    // pool merely stops tracking the handed-out one.
    p.pool.RemoveUnlinkUsingObjects();
    EXPECT_EQ(p.pool.ObjectCount(), 1u);
    out->RecycleToPool();
    EXPECT_TRUE(out->IsUsing());
    EXPECT_EQ(out->recycles, 0);
    EXPECT_EQ(p.pool.FreeCount(), 1u);
    EXPECT_EQ(p.destroyed, 0);
}

// Scene pooled object that counts its resets on top of the base behaviour.
class Tile : public MonoPoolObject {
public:
    void OnPoolObjectReset() override {
        MonoPoolObject::OnPoolObjectReset();
        ++resets;
    }
    int resets = 0;
};

class MonoPoolTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The test owns the template, and copies take over its name. The pool's own node is named
        // by BuildPool's last argument instead, which lets the tests tell the two apart.
        tmpl = Node::CreateDetached("MonoPool");
    }
    // Gives null when the pooled component is not a Tile, so callers check the pointer before
    // using it.
    Tile* Get(MonoPool* pool) { return dynamic_cast<Tile*>(pool->GetObjectFromPool()); }
    std::unique_ptr<Node> tmpl;
};

void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(MonoPoolTest, GivingBackParentsUnderThePoolAndHandingOutDetachesKeepingPlacement) {
    MonoPool* pool = MonoPool::BuildPool<Tile>(tmpl.get(), false, "Tiles");
    Node* host = pool->node();
    EXPECT_EQ(host->name(), "Tiles");
    // The host is moved, turned and scaled so that keeping an object's world placement under it
    // takes a real conversion. With scale 2 on the host, a child needs a local scale of 0.5 to
    // keep a world scale of 1. Under an untouched host, simply copying the local values would pass
    // as well.
    host->SetPosition({10, 0, 5});
    host->SetLocalEulerAngles({0, 90, 0});
    host->SetLocalScale(glm::vec3(2.0f));

    Tile* a = Get(pool);
    Tile* b = Get(pool);
    Tile* c = Get(pool);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(b->node()->name(), "MonoPool");
    EXPECT_EQ(b->node()->parent(), nullptr);
    EXPECT_EQ(b->InstanceId(), 1u);

    const glm::vec3 place{1, 2, 3};
    const glm::quat turn = engine::math::Euler({0, 30, 0});
    b->node()->SetPositionAndRotation(place, turn);
    b->RecycleToPool();
    EXPECT_EQ(b->node()->parent(), host);
    EXPECT_FALSE(b->node()->activeSelf());
    EXPECT_FALSE(b->IsUsing());
    // Position and scale are compared in world space, since the local values had to change when
    // the host became the parent.
    ExpectNear(b->node()->position(), place);
    ExpectNear(b->node()->lossyScale(), glm::vec3(1.0f));

    EXPECT_EQ(Get(pool), b);
    EXPECT_EQ(b->resets, 1);
    EXPECT_TRUE(b->IsUsing());
    EXPECT_TRUE(b->node()->activeInHierarchy());
    EXPECT_EQ(b->node()->parent(), nullptr);
    ExpectNear(b->node()->position(), place);
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1 rather than the components with each other.
    EXPECT_NEAR(std::abs(glm::dot(b->node()->rotation(), turn)), 1.0f, 1e-4f);
    EXPECT_EQ(a->resets + c->resets, 0);
}

TEST_F(MonoPoolTest, DisposeDestroysThePoolAndFreeObjectsAndOptionallyTheHandedOut) {
    for (bool recycle : {true, false}) {
        SCOPED_TRACE(recycle ? "Dispose(true)" : "Dispose(false)");
        MonoPool* pool = MonoPool::BuildPool(tmpl.get(), false, "Pool");
        Weak<Node> host(pool->node());
        auto* out = pool->GetObjectFromPool();
        auto* free = pool->GetObjectFromPool();
        // Taken while the nodes are alive; after Dispose the raw pointers may dangle, but these
        // turn false.
        Weak<Node> outNode(out->OwnerGameObject()), freeNode(free->OwnerGameObject());
        free->RecycleToPool();

        pool->Dispose(recycle);
        // Lets the destruction take effect before the weak references are read.
        Step();
        EXPECT_FALSE(host);
        EXPECT_FALSE(freeNode);
        EXPECT_EQ(static_cast<bool>(outNode), !recycle);
        if (!recycle) {
            out->RecycleToPool();
            EXPECT_TRUE(outNode->activeSelf()) << "an unpooled object is not given back";
            EXPECT_EQ(outNode->parent(), nullptr);
            EXPECT_TRUE(out->IsUsing());
        }
    }
}

TEST_F(MonoPoolTest, PreLoadTopsUpTheFreeObjects) {
    // PreLoad(num) fills the free objects up to num and does not add num more. With 2 free,
    // PreLoad(5) makes 3; with 7 free it makes none and removes none.
    struct Case {
        int freeBefore, num;
        std::size_t freeAfter;
    };
    for (Case k : {Case{0, 5, 5}, Case{2, 5, 5}, Case{5, 5, 5}, Case{7, 5, 7}}) {
        SCOPED_TRACE(testing::Message() << "free " << k.freeBefore << ", PreLoad(" << k.num << ")");
        MonoPool* pool = MonoPool::BuildPool(tmpl.get(), false, "Pool");
        PlainPool plain;
        std::vector<IPoolObject*> out, plainOut;
        // All objects are taken before any goes back. Giving each one back at once would hand out
        // the same object every time and leave a single free one.
        for (int i = 0; i < k.freeBefore; ++i) {
            out.push_back(pool->GetObjectFromPool());
            plainOut.push_back(plain.Get());
        }
        for (auto* o : out) o->RecycleToPool();
        for (auto* o : plainOut) o->RecycleToPool();

        pool->PreLoad(k.num);
        plain.pool.PreLoad(k.num);
        EXPECT_EQ(pool->FreeCount(), k.freeAfter);
        EXPECT_EQ(pool->ObjectCount(), k.freeAfter);
        EXPECT_EQ(plain.pool.FreeCount(), k.freeAfter);
        EXPECT_EQ(plain.pool.ObjectCount(), k.freeAfter);
        // Free objects sit under the pool's node as inactive children, so the child count has to
        // match the free count.
        ASSERT_EQ(pool->node()->childCount(), k.freeAfter);
        for (std::size_t i = 0; i < k.freeAfter; ++i) EXPECT_FALSE(pool->node()->child(i)->activeSelf());
        // Preloaded objects go on the stack in creation order: the last made comes out first.
        if (k.freeAfter > static_cast<std::size_t>(k.freeBefore)) {
            // Ids start at 0, so with 2 free before, the new objects get 2, 3 and 4, and 4 comes
            // out first.
            EXPECT_EQ(pool->GetObjectFromPool()->InstanceId(), k.freeAfter - 1);
        }
        pool->Dispose(true);
    }
}

TEST_F(MonoPoolTest, UnlinkedObjectStaysWhereItIsWhenGivenBack) {
    MonoPool* pool = MonoPool::BuildPool(tmpl.get(), false, "Pool");
    auto* out = pool->GetObjectFromPool();
    pool->GetObjectFromPool()->RecycleToPool();
    // A position away from the origin, so that a move caused by giving the object back would show.
    out->OwnerGameObject()->SetPosition({4, 5, 6});

    pool->RemoveUnlinkUsingObjects();
    EXPECT_EQ(pool->ObjectCount(), 1u);
    out->RecycleToPool();
    EXPECT_EQ(out->OwnerGameObject()->parent(), nullptr);
    EXPECT_TRUE(out->OwnerGameObject()->activeSelf());
    EXPECT_TRUE(out->IsUsing());
    ExpectNear(out->OwnerGameObject()->position(), {4, 5, 6});
    EXPECT_EQ(pool->FreeCount(), 1u);
}

TEST_F(MonoPoolTest, ObjectsOrPoolDestroyedFromOutsideAreForgottenSafely) {
    MonoPool* pool = MonoPool::BuildPool(tmpl.get(), false, "Pool");
    auto* gone = pool->GetObjectFromPool();
    pool->GetObjectFromPool();
    auto* freeGone = pool->GetObjectFromPool();
    freeGone->RecycleToPool();
    // The ids so far are 0 for gone, 1 for the object nobody keeps a pointer to and 2 for
    // freeGone. One destroyed object was handed out and the other was free, which covers both of
    // the pool's records.
    engine::Destroy(gone->OwnerGameObject());
    engine::Destroy(freeGone->OwnerGameObject());
    Step();

    auto* next = pool->GetObjectFromPool();
    EXPECT_EQ(next->InstanceId(), 3u) << "the destroyed free object is skipped";
    // Ids 1 and 3 are still out and go back in the order they were handed out, so 3 ends on top of
    // the stack. The destroyed objects no longer count.
    pool->RecycleUsingObjects();
    EXPECT_EQ(pool->ObjectCount(), 2u);
    EXPECT_EQ(pool->FreeCount(), 2u);

    // The pool's node goes with its scene while an object is handed out.
    auto* out = pool->GetObjectFromPool();
    Weak<Node> outNode(out->OwnerGameObject());
    EXPECT_EQ(out, next) << "last given back comes out first";
    // The handed-out object is detached from the pool's node, so destroying that node does not
    // take the object along.
    engine::Destroy(pool->node());
    Step();
    // An ASSERT, because the lines below dereference the reference.
    ASSERT_TRUE(outNode);
    out->RecycleToPool();
    EXPECT_TRUE(outNode->activeSelf());
    EXPECT_EQ(outNode->parent(), nullptr);
}

TEST_F(MonoPoolTest, BuildPoolChecksItsTemplateAndCanSurviveSceneLoads) {
    tmpl->AddComponent<MonoPoolObject>();
    EXPECT_THROW(MonoPool::BuildPool(tmpl.get(), false, "Pool"), std::invalid_argument);
    EXPECT_THROW(MonoPool::BuildPool(nullptr, false, "Pool"), std::invalid_argument);

    // Copies of a node carrying the pool-object component carry their own.
    Node* copy = tmpl->Instantiate();
    EXPECT_NE(copy->GetComponent<MonoPoolObject>(), nullptr);

    int made = 0;
    // This overload takes a factory instead of a template. Passing true places the pool's node in
    // the persistent scene, which is why it outlives OpenScene below.
    MonoPool* pool = MonoPool::BuildPool(
        [&]() -> IMonoPoolObject* {
            ++made;
            return Node::Create("Icon")->AddComponent<MonoPoolObject>();
        },
        true, "Icons");
    EXPECT_EQ(pool->node()->scene(), &eng().persistentScene());
    pool->GetObjectFromPool()->RecycleToPool();
    eng().OpenScene(std::make_unique<engine::Scene>("Next", "next"));
    ASSERT_EQ(pool->node()->childCount(), 1u) << "free objects go with the pool's node";
    EXPECT_NE(pool->GetObjectFromPool(), nullptr);
    // The one free object survived the scene change and was handed out again, so the factory was
    // not called a second time.
    EXPECT_EQ(made, 1);
}

TEST_F(MonoPoolTest, GroupDisposesAllAndRefusesMissingKeys) {
    PoolGroup<std::string> group;
    MonoPool* red = MonoPool::BuildPool(tmpl.get(), false, "red");
    MonoPool* blue = MonoPool::BuildPool(tmpl.get(), false, "blue");
    PlainPool plain;
    group.AddPool("red", red);
    group.AddPool("blue", blue);
    // plain.pool is a member of a local variable, so the group may dispose its contents but must
    // not delete the pool itself.
    group.AddPool("plain", &plain.pool);
    // A key that is already taken is refused rather than replaced, so "red" still leads to the red
    // pool.
    EXPECT_THROW(group.AddPool("red", blue), std::invalid_argument);

    Weak<Node> redNode(red->node()), blueNode(blue->node());
    ASSERT_NE(group.GetPoolObjectFromPool("red"), nullptr);
    auto* tile = dynamic_cast<IMonoPoolObject*>(group.GetPoolObjectFromPool("blue"));
    ASSERT_NE(tile, nullptr);
    Weak<Node> tileNode(tile->OwnerGameObject());
    group.GetPoolObjectFromPool("plain");

    group.DisposeAllPool(true);
    EXPECT_TRUE(group.Pools().empty());
    EXPECT_FALSE(group.HasPool("red"));
    // The plain object was still handed out, so this count of 1 shows that passing true reaches
    // plain pools too.
    EXPECT_EQ(plain.destroyed, 1);
    Step();
    EXPECT_FALSE(redNode);
    EXPECT_FALSE(blueNode);
    EXPECT_FALSE(tileNode) << "handed-out objects were given back and destroyed";

    // The calls are wrapped so that one loop can check them all: each must throw out_of_range with
    // the missing key in quotes in its message.
    const std::vector<std::function<void()>> missing = {
        [&] { group.GetPool("nope"); },
        [&] { group.GetPoolObjectFromPool("nope"); },
        [&] { group.RecycleOnePoolUsingObjects("nope"); },
        [&] { group.ReleaseOnePoolFreeObjects("nope"); },
        [&] { group.DisposeOnePool("nope", true); },
        [&] { group.PreLoad("nope", 3); },
    };
    for (const auto& call : missing) {
        try {
            call();
            // Reached only if the call returned normally. An exception of another type leaves the
            // loop and fails the test as well.
            ADD_FAILURE() << "a missing key must fail";
        } catch (const std::out_of_range& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr("'nope'"));
        }
    }
}

}  // namespace
