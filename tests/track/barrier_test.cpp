/*
 * Checks how barriers are dealt out to the tiles offered: when one may appear, how often, where
 * its models stand, and how it goes back to the pool after a pass, a replay or a revival. The
 * tests offer one posed tile to the controller through Make or Offer and read the result back by
 * number. They share the gate gc->ShowBarrier, which Init and a new barrier close and a
 * five-second hold opens again. Step drives the timers at 0.02 s a step, so 50 steps are one
 * second.
 */
#include "track/barrier.h"

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/math/math.h"
#include "engine/physics/collider.h"
#include "engine/random/random.h"
#include "framework/core/mono_pool.h"
#include "shared/name_tables.h"
#include "test_helpers.h"
#include "track/barrier_ctr.h"
#include "track/barrier_runner.h"
#include "track/road_scene_fixture.h"

namespace lumo {
namespace {

// Stands on the player node and counts the falls asked of it, so a repeated hit can be told from a
// single one.
class FakeRunner final : public engine::Component, public BarrierRunner {
public:
    void CrashBarrier() override { ++crashes; }
    int crashes = 0;
};

// The barrier controller beside an idle run controller with its Game_3D node, the GameFab
// templates and a fake runner.
class BarrierTest : public test::RoadSceneTest {
protected:
    void SetUp() override {
        RoadSceneTest::SetUp();
        engine::Node* root = gc->node();
        barriers = root->AddComponent<BarrierCtr>();
        engine::Node* game3D = root->Find("Game_3D");
        gc->Game3D = game3D;
        engine::Node* player = engine::Node::Create("Player", game3D);
        runner = player->AddComponent<FakeRunner>();
        gc->PlayerTransform = player;
        tile = engine::Node::Create("Tempo_n", game3D);
        // A turned pose away from the origin, so a barrier that failed to take over either
        // position or rotation would show.
        tile->SetPositionAndRotation({3, 4, 250}, engine::math::Euler(0, 30, 0));
    }
    // Offers the tile, with barriers allowed each time, until one is made.
    Barrier* Make(float x, int tempoNumber = 0) {
        // Numbers run on from 0 after Init, so the count before the offers is also the number of
        // the barrier they make.
        const int before = barriers->barrierCount();
        // At about 6 chances in 101 a tile, 2000 tries practically never run dry; if they do, the
        // caller gets null.
        for (int i = 0; i < 2000 && barriers->barrierCount() == before; ++i) {
            // Init and earlier barriers leave the gate shut, so it is opened by hand instead of
            // waiting out the hold.
            gc->ShowBarrier = true;
            barriers->CreateBarrier(tile, x, tempoNumber);
        }
        return barriers->barrierCount() > before ? barriers->BarrierAt(before) : nullptr;
    }
    // Offers the tile `offers` times, ShowBarrier left as it stands; how many barriers were made.
    int Offer(int offers) {
        const int before = barriers->barrierCount();
        // The first barrier made shuts the gate, so later offers in the same call make none and
        // the result is 0 or 1.
        for (int i = 0; i < offers; ++i) barriers->CreateBarrier(tile, 2, 0);
        return barriers->barrierCount() - before;
    }
    BarrierCtr* barriers = nullptr;
    FakeRunner* runner = nullptr;
    engine::Node* tile = nullptr;
};

TEST_F(BarrierTest, HeldBackForFiveSecondsAfterSetUpAndAfterEachBarrier) {
    gc->ShowBarrier = true;
    // The gate is open here, and 300 refusals by chance alone would have odds near one in a
    // hundred million, so zero means Init is required.
    EXPECT_EQ(Offer(300), 0) << "nothing before Init";
    EXPECT_THROW(barriers->Init(nullptr), std::runtime_error) << "no run to stand in";

    barriers->Init(gc);
    EXPECT_FALSE(gc->ShowBarrier);
    EXPECT_EQ(Offer(300), 0) << "ShowBarrier false: no barrier";
    // 245 steps are 4.9 s, just short of the hold; the ten after them reach 5.1 s.
    Step(245);
    EXPECT_FALSE(gc->ShowBarrier);
    Step(10);
    EXPECT_TRUE(gc->ShowBarrier) << "5 s of fixed steps after set-up";

    ASSERT_EQ(Offer(2000), 1) << "one barrier, then held back";
    EXPECT_FALSE(gc->ShowBarrier);
    Step(245);
    EXPECT_FALSE(gc->ShowBarrier);
    Step(10);
    EXPECT_TRUE(gc->ShowBarrier);

    // The scenery may allow one sooner; the hold it cuts short then never ends the new one early.
    ASSERT_EQ(Offer(2000), 1);
    Step(50);
    gc->ShowBarrier = true;
    ASSERT_EQ(Offer(2000), 1);
    // 50 + 205 steps are 5.1 s after the first barrier but only 4.1 s after the second, so a timer
    // left over from the first would have opened the gate by now.
    Step(205);  // 5.1 s after the first of the two
    EXPECT_FALSE(gc->ShowBarrier) << "an older hold's end must not cut the new hold short";
    Step(50);
    EXPECT_TRUE(gc->ShowBarrier);
}

TEST_F(BarrierTest, AboutSixInEveryHundredAndOneTilesGetABarrier) {
    barriers->Init(gc);
    int made = 0;
    for (int i = 0; i < 5000; ++i) {
        gc->ShowBarrier = true;
        barriers->CreateBarrier(tile, -2, i);
        // The count passes made only when this offer succeeded, and made is then the new barrier's
        // number. Recycling it at once keeps barriers from piling up over the 5000 offers.
        if (barriers->barrierCount() > made) barriers->RecycleBarrier(made++);
    }
    // 6/101 of 5000 is 297; 5/101 (a draw below 5) would give 248, 7/101 347.
    EXPECT_GE(made, 270);
    EXPECT_LE(made, 325);
}

TEST_F(BarrierTest, PlacedBesideTheTileNeverOnItsLane) {
    barriers->Init(gc);
    // Four lanes, 4 apart, and 0, which lies between two of them.
    for (float x : {-6.0f, -2.0f, 2.0f, 6.0f, 0.0f}) {
        SCOPED_TRACE("tile at x = " + std::to_string(x));
        std::set<float> singles;
        int twos = 0;
        for (int k = 0; k < 40; ++k) {
            Barrier* b = Make(x, 17);
            ASSERT_NE(b, nullptr);
            engine::Node* n = b->node();
            EXPECT_EQ(n->name(), "Barrier" + std::to_string(b->Number));
            EXPECT_EQ(b->Number, barriers->barrierCount() - 1);
            EXPECT_EQ(b->TempoNumber, 17);
            EXPECT_EQ(n->parent(), gc->Game3D.get());
            EXPECT_NEAR(glm::distance(n->position(), tile->position()), 0.0f, 1e-4f);
            // A quaternion and its negative are the same rotation, hence the absolute value of the
            // dot product.
            EXPECT_NEAR(std::fabs(glm::dot(n->rotation(), tile->rotation())), 1.0f, 1e-5f);
            EXPECT_FALSE(b->isCrash());
            const float x0 = b->model0()->localPosition().x;
            EXPECT_FLOAT_EQ(b->model0()->localPosition().y, 1.0f) << "only x is placed";
            if (b->twoModel()) {
                ++twos;
                EXPECT_TRUE(b->model1()->activeSelf());
                // A pair stands at -6 and 2 unless the tile is on one of those lanes; a tile at 2
                // shifts it by 4 to -2 and 6.
                const bool moved = x == -6.0f || x == 2.0f;
                EXPECT_EQ(x0, moved ? -2.0f : -6.0f);
                EXPECT_EQ(b->model1()->localPosition().x, moved ? 6.0f : 2.0f);
            } else {
                EXPECT_FALSE(b->model1()->activeSelf());
                EXPECT_GE(std::fabs(x0 - x), 1.0f);
                EXPECT_EQ(b->offSetX(), x0);
                singles.insert(x0);
            }
            barriers->RecycleBarrier(b->Number);
        }
        EXPECT_GT(twos, 5);
        // A tile on one of the four lanes leaves three for a single model, and all of them must
        // turn up within the 40 rounds.
        EXPECT_GE(singles.size(), 3u) << "every free lane is drawn";
    }
}

TEST_F(BarrierTest, TemplateCarriesTheContactTagsAndTriggers) {
    barriers->Init(gc);
    Barrier* b = Make(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->node()->tag(), Tag::Barrier);
    ASSERT_NE(b->node()->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_TRUE(b->node()->GetComponent<engine::BoxCollider>()->isTrigger());
    for (engine::Node* model : {b->model0(), b->model1()}) {
        EXPECT_EQ(model->tag(), Tag::BarrierModel);
        ASSERT_NE(model->GetComponent<engine::BoxCollider>(), nullptr);
        EXPECT_TRUE(model->GetComponent<engine::BoxCollider>()->isTrigger());
        EXPECT_EQ(model->parent(), b->node()) << "the runner finds the barrier on the model's parent";
    }
}

TEST_F(BarrierTest, PassedBarriersGoBackAfterASecondAndAReplayStartsOver) {
    barriers->Init(gc);
    Barrier* a = Make(2);
    Barrier* b = Make(2);
    ASSERT_TRUE(a && b);
    framework::MonoPool* pool = barriers->barrierPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->ObjectCount(), static_cast<std::size_t>(BarrierCtr::kBarriersAtOnce))
        << "made at set-up, none while the run goes";

    // Only b is passed, so a stays out and shows that the return is per barrier. 45 steps are 0.9
    // s and ten more make 1.1 s.
    b->PassBarrier();
    Step(45);
    EXPECT_EQ(barriers->BarrierAt(1), b);
    Step(10);
    EXPECT_EQ(barriers->BarrierAt(1), nullptr) << "back in the pool 1 s after the pass";
    EXPECT_FALSE(b->node()->activeSelf());
    EXPECT_EQ(pool->FreeCount(), pool->ObjectCount() - 1) << "all but a";

    // The object is reused but its number is not: slot 1 stays empty and the barrier comes back as
    // number 2.
    Barrier* c = Make(-6);
    EXPECT_EQ(c, b) << "the pool hands the barrier out again";
    EXPECT_EQ(c->Number, 2);
    EXPECT_EQ(c->node()->name(), "Barrier2");
    EXPECT_EQ(barriers->barrierCount(), 3);

    // A replay while a's pass is pending: everything goes back and numbering restarts.
    a->PassBarrier();
    barriers->Init(gc);
    EXPECT_EQ(barriers->barrierPool(), pool) << "the pool is made once";
    EXPECT_EQ(barriers->barrierCount(), 0);
    EXPECT_EQ(pool->FreeCount(), pool->ObjectCount());
    Barrier* d = Make(6);
    // The second barrier is needed to draw a itself out again, now as number 1. A pass still
    // pending from the old run would take it away while it stands in the new one.
    Barrier* e = Make(6);
    ASSERT_TRUE(d && e);
    EXPECT_EQ(d->Number, 0);
    EXPECT_EQ(e, a);
    EXPECT_EQ(e->Number, 1);
    Step(60);
    EXPECT_EQ(barriers->BarrierAt(1), a) << "the pass from before the replay was dropped";
}

TEST_F(BarrierTest, ACrashIsRecordedAndTheRevivalClearsIt) {
    barriers->Init(gc);
    Barrier* other = Make(2, 3);
    Barrier* hit = Make(-2, 7);
    ASSERT_TRUE(other && hit);
    {
        test::LogCapture log;
        barriers->ClearCrashBarrier();
        EXPECT_EQ(log.text(), "") << "no hit: nothing logged";
    }
    EXPECT_EQ(barriers->BarrierAt(0), other);
    EXPECT_EQ(barriers->BarrierAt(1), hit);

    hit->CrashBarrier();
    EXPECT_TRUE(hit->isCrash());
    EXPECT_EQ(gc->CrashTempoNum, 7);
    EXPECT_EQ(barriers->crashNum(), 1);
    EXPECT_EQ(runner->crashes, 1) << "the runner falls";
    hit->CrashBarrier();
    EXPECT_EQ(runner->crashes, 1) << "a second model in the same step is the same hit";
    // Passing a barrier that was hit must not start its return; 60 steps are 1.2 s, longer than
    // the one second a normal pass takes.
    hit->PassBarrier();
    Step(60);
    EXPECT_EQ(barriers->BarrierAt(1), hit) << "a hit barrier stays until the revival";

    // The revival reaches the barriers through this reference, so it has to be set before
    // GameRevival.
    gc->BarrierCtr = barriers;
    test::LogCapture log;
    gc->GameRevival();
    EXPECT_EQ(barriers->BarrierAt(1), nullptr);
    EXPECT_EQ(barriers->BarrierAt(0), other);
    EXPECT_EQ(barriers->crashNum(), -1);
    EXPECT_NE(log.text().find("清除碰撞障碍 , 1"), std::string::npos) << log.text();
    // The revival has put crashNum back to -1, so a second clear finds no hit and must add nothing
    // to the log.
    const std::string once = log.text();
    barriers->ClearCrashBarrier();
    EXPECT_EQ(log.text(), once);
}

}  // namespace
}  // namespace lumo
