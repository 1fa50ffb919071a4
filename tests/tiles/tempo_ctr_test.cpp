#include "tiles/tempo_ctr.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/tube_collider.h"

#include "engine/render/mesh_renderer.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_mesh.h"
#include "framework/core/event_listener.h"
#include "tile_fixture.h"
#include "tiles/tempo_base.h"
#include "tiles/tempo_tr.h"

namespace lumo::tiles_test {
namespace {

std::vector<float> StartTimes(const MusicPointList& list) {
    std::vector<float> out;
    for (const auto& p : list) out.push_back(p.startTime);
    return out;
}

TEST_F(TileTest, HeldNormalTilesBecomeSubTilesCountedInFloatHalvesToEven) {
    struct Case {
        float length;
        std::size_t subTiles;
    };
    // 0.1875 / 0.075 is exactly 2.5 and 0.0375 / 0.075 exactly 0.5 (halves go to even); in float
    // 0.1125 / 0.075 falls just short of 1.5.
    const Case cases[] = {{0.3f, 4}, {1.0f, 13}, {0.03f, 0}, {0.1875f, 2}, {0.0375f, 0}, {0.1125f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        MusicPoint held = Ev("Tempo_n", 0.0f, c.length, true);
        held.keyName = "k";
        held.logoId = "logo";
        held.nextDis = 7.0f;
        Start({held, Ev("Tempo_p", 5.0f)});
        ASSERT_EQ(list().size(), c.subTiles + 1);
        for (std::size_t k = 0; k < c.subTiles; ++k) {
            const MusicPoint& sub = list()[k];
            EXPECT_FLOAT_EQ(sub.startTime, static_cast<float>(k) * 0.075f);
            EXPECT_EQ(sub.endTime, c.length);
            EXPECT_TRUE(sub.longTempo_n);
            EXPECT_FALSE(sub.longPress);
            EXPECT_EQ(sub.keyName, "k");
            EXPECT_EQ(sub.logoId, "logo");
            EXPECT_EQ(sub.nextDis, 7.0f);
        }
        EXPECT_EQ(list().back().tag, "Tempo_p");
    }
}

TEST_F(TileTest, SubTilesLandAfterTheLastEarlierEventAndBeforeEqualTimes) {
    Start({Ev("Tempo_p", 0.5f), Ev("Tempo_n", 1.0f, 1.3f, true), Ev("Tempo_f", 1.15f)});
    EXPECT_EQ(StartTimes(list()), (std::vector<float>{0.5f, 1.0f, 1.075f, 1.15f, 1.15f, 1.225f}));
    EXPECT_TRUE(list()[3].longTempo_n) << "the sub-tile at 1.15 comes before the tile already at 1.15";
    EXPECT_EQ(list()[4].tag, "Tempo_f");

    // The scan runs from the end: in an unsorted track a sub-tile goes after the last earlier event.
    Start({Ev("Tempo_p", 2.0f), Ev("Tempo_f", 0.5f), Ev("Tempo_n", 1.0f, 1.15f, true)});
    EXPECT_EQ(StartTimes(list()), (std::vector<float>{2.0f, 0.5f, 1.0f, 1.075f}));
}

// Sub-tiles land where inserting them one by one, each scanned for from the end of the list,
// puts them: in lists out of time order and with equal times too.
TEST(TileInsertion, SubTilesLandWhereOneByOneInsertionPutsThem) {
    auto reference = [](MusicPointList list, const MusicPointList& made) {
        for (const MusicPoint& sub : made) {
            std::size_t at = list.size();
            while (at > 0 && !(list[at - 1].startTime < sub.startTime)) --at;
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), sub);
        }
        return list;
    };
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const int n = std::uniform_int_distribution<int>(0, 30)(rng);
        const int m = std::uniform_int_distribution<int>(1, 30)(rng);
        const bool sorted = round % 3 == 0;
        auto time = [&] { return static_cast<float>(std::uniform_int_distribution<int>(0, 12)(rng)) * 0.5f; };
        MusicPointList list, made;
        for (int i = 0; i < n; ++i) list.push_back(Ev("Tempo_p", time()));
        if (sorted)
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.startTime < b.startTime; });
        for (int i = 0; i < m; ++i) made.push_back(Ev("Tempo_n", time()));
        for (std::size_t i = 0; i < list.size(); ++i) list[i].keyName = "base" + std::to_string(i);
        for (std::size_t i = 0; i < made.size(); ++i) made[i].keyName = "made" + std::to_string(i);
        const MusicPointList expected = reference(list, made);
        TempoCtr::InsertAfterLastEarlier(list, made);
        ASSERT_EQ(list.size(), expected.size());
        for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].keyName, expected[i].keyName) << i;
    }
}

TEST_F(TileTest, LaneRules) {
    struct Case {
        const char* what;
        int prev;
        bool prevFlash;
        float gap;
        bool isTrail, isFlash;
        int counterBefore;
        std::vector<int> draws;
        int lane;
        int counterAfter;
    };
    const Case cases[] = {
        {"after a flash in lane 1, two lanes over", 1, true, 0.1f, false, false, 0, {}, 3, 0},
        {"after a flash in lane 2", 2, true, 0.1f, false, false, 0, {}, 0, 0},
        {"after a flash in lane 3", 3, true, 2.0f, false, false, 0, {}, 1, 0},
        {"slow: drifts by the draw", 1, false, 0.5f, false, false, 0, {1}, 2, 0},
        {"slow from lane 0: steps in", 0, false, 0.5f, false, false, 0, {-1}, 1, 0},
        {"slow from lane 3: steps in", 3, false, 0.5f, false, false, 0, {1}, 2, 0},
        {"slow, draw 0: stays and counts", 2, false, 0.5f, false, false, 3, {0}, 2, 4},
        {"quick: stays whatever the counter", 1, false, 0.3f, false, false, 20, {}, 1, 21},
        {"exactly 0.4 is quick", 1, false, 0.4f, false, false, 0, {}, 1, 1},
        {"exactly 0.4 with a full counter drifts", 1, false, 0.4f, false, false, 9, {-1}, 0, 0},
        {"lane 3 steps in before the counter is looked at", 3, false, 0.5f, false, false, 9, {}, 2, 9},
        {"slow, zero draw, full counter", 1, false, 0.6f, false, false, 9, {0, 1}, 2, 0},
        {"a trail does not count", 2, false, 0.3f, true, false, 9, {}, 2, 9},
        {"a flash keeps the previous lane", 1, false, 0.5f, false, true, 0, {1}, 1, 0},
        {"a flash after a flash keeps it too", 1, true, 0.5f, false, true, 0, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::deque<int> draws(c.draws.begin(), c.draws.end());
        int counter = c.counterBefore;
        const int lane = TempoCtr::NextLane(c.prev, c.prevFlash, c.gap, c.isTrail, c.isFlash, counter, [&] {
            if (draws.empty()) return 0;
            int r = draws.front();
            draws.pop_front();
            return r;
        });
        EXPECT_EQ(lane, c.lane);
        EXPECT_EQ(counter, c.counterAfter);
        EXPECT_TRUE(draws.empty()) << "draws left over";
    }
}

TEST_F(TileTest, LanesOverAWholeTrackStayInRangeAndFollowTheirNeighbours) {
    MusicPointList events;
    float t = 0.0f;
    for (int i = 0; i < 200; ++i) {
        const char* tag = i % 17 == 5 ? "Tempo_flash" : i % 3 == 0 ? "Tempo_p" : "Tempo_n";
        events.push_back(Ev(tag, t));
        t += i % 4 == 0 ? 0.6f : 0.3f;
    }
    Start(events);
    const MusicPointList& l = list();
    EXPECT_TRUE(l[0].roadNum == 1 || l[0].roadNum == 2);
    for (std::size_t i = 1; i < l.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(l[i].roadNum, 0);
        ASSERT_LE(l[i].roadNum, 3);
        const int step = std::abs(l[i].roadNum - l[i - 1].roadNum);
        if (l[i].tag == "Tempo_flash")
            EXPECT_EQ(step, 0);
        else if (l[i - 1].tag == "Tempo_flash")
            EXPECT_EQ(step, 2);
        else
            EXPECT_LE(step, 1);
    }
}

TEST_F(TileTest, ScoresAndTheRunMaximum) {
    Start({Ev("Tempo_n", 1), Ev("Tempo_p", 2), Ev("Tempo_f", 3), Ev("Tempo_sf", 4), Ev("Tempo_fff", 5),
           Ev("Tempo_flash", 6), Ev("Tempo_tr", 7, 8, true), Ev("Tempo_tr", 9, 9.3f, false), Ev("Odd", 10)});
    std::vector<int> scores;
    for (const auto& p : list()) scores.push_back(p.score);
    EXPECT_EQ(scores, (std::vector<int>{5, 50, 50, 100, 200, 100, 10, 10, 0}));
    // A 1 s trail pays 13 whole times (1 / 0.075 is 13.33), a 0.3 s one 4 times, held or not.
    EXPECT_EQ(gc->AllScore, 5 + 50 + 50 + 100 + 200 + 100 + 130 + 40);

    Start(list());
    EXPECT_EQ(gc->AllScore, 5 + 50 + 50 + 100 + 200 + 100 + 130 + 40) << "a replay sums afresh";
}

TEST_F(TileTest, SpawnsFourSecondsAheadFromTheResolvedCountWithoutStopping) {
    Start({Ev("Tempo_p", 9.0f), Ev("Tempo_p", 2.0f), Ev("Tempo_tr", 3.0f, 4.0f, true), Ev("Tempo_tr", 5.0f, 6.0f),
           Ev("Tempo_sf", 6.0f)});
    EXPECT_EQ(tiles->TileAt(1), nullptr) << "nothing before the first fixed step";
    EXPECT_EQ(tiles->TileAt(2), nullptr) << "held trails included";

    Step();
    ASSERT_NE(tiles->TileAt(2), nullptr) << "a held trail comes 4 s ahead like any tile";
    EXPECT_EQ(tiles->TileAt(2)->parent(), gc->Game3D.get());
    EXPECT_EQ(tiles->TileAt(0), nullptr);
    ASSERT_NE(tiles->TileAt(1), nullptr) << "the scan does not stop at the later tile before it";
    EXPECT_EQ(tiles->TileAt(3), nullptr) << "a trail that is not held is never spawned";
    EXPECT_EQ(tiles->TileAt(4), nullptr);
    const engine::SplineSample& at = tiles->tempoPointSampleList()[1];
    EXPECT_LT(glm::distance(tiles->TileAt(1)->position(), at.position), 1e-4f);
    EXPECT_NEAR(at.position.z, 210.0f, 0.05f) << "0.1 s past its time at 100 units a second";
    EXPECT_EQ(Tile<TempoBase>(1)->Number, 1);
    EXPECT_EQ(Tile<TempoBase>(1)->MusicPoint.startTime, 2.0f);

    gc->MusicCurrentTime = 2.0f;
    Step();
    EXPECT_EQ(tiles->TileAt(4), nullptr) << "6 s is not yet less than 4 s ahead";
    gc->MusicCurrentTime = 2.01f;
    Step();
    EXPECT_NE(tiles->TileAt(4), nullptr);

    // The resolved count does not decide what is scanned: with two counted, index 0 still comes
    // on the road when its time is near.
    tiles->MissTempo();
    tiles->MissTempo();
    gc->MusicCurrentTime = 5.5f;
    Step();
    EXPECT_NE(tiles->TileAt(0), nullptr);
    EXPECT_EQ(tiles->passedNum(), 2);
}

// A trail that is not held is never laid and never resolved, so the resolved count stays one
// behind the tiles already judged: a scan from the count would put a met tile, once recycled,
// back on the road behind the runner, unjudged, and do so for every tile after it.
TEST_F(TileTest, ATileIsPutOnTheRoadOnceWhateverTheResolvedCount) {
    Start({Ev("Tempo_tr", 0.5f, 1.0f), Ev("Tempo_p", 1.0f), Ev("Tempo_p", 1.5f), Ev("Tempo_p", 2.0f)});
    Step();
    for (int i = 1; i <= 3; ++i) ASSERT_NE(tiles->TileAt(i), nullptr) << i;
    EXPECT_FALSE(tiles->spawned(0));
    EXPECT_TRUE(tiles->spawned(1));
    for (int i = 1; i <= 3; ++i) tiles->GetTempo(i);
    EXPECT_EQ(tiles->passedNum(), 3);
    gc->MusicCurrentTime = 2.2f;
    Step(60);  // the met tiles go back to their pools after a second
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(tiles->TileAt(i), nullptr) << "tile " << i << " came back on the road";
        EXPECT_TRUE(tiles->spawned(i));
    }
    EXPECT_EQ(tiles->passedNum(), 3);

    // A replay puts every tile on the road again, once.
    Start(list());
    Step();
    EXPECT_NE(tiles->TileAt(1), nullptr);
}

// Tiles the runner never touches (over a jump it did not take, a held trail never entered) leave
// the road two seconds after their time, or their end, without being judged.
TEST_F(TileTest, TilesPassedWithoutContactLeaveTheRoadUnjudged) {
    Start({Ev("Tempo_p", 1.0f), Ev("Tempo_tr", 1.0f, 3.0f, true), Ev("Tempo_p", 6.0f)});
    Step();
    engine::Node* passed = tiles->TileAt(0);
    ASSERT_NE(passed, nullptr);
    ASSERT_NE(tiles->TileAt(1), nullptr);
    gc->MusicCurrentTime = 2.9f;
    Step();
    EXPECT_EQ(tiles->TileAt(0), passed) << "not yet two seconds behind";
    gc->MusicCurrentTime = 3.1f;
    Step();
    EXPECT_EQ(tiles->TileAt(0), nullptr);
    EXPECT_FALSE(passed->activeSelf()) << "back in its pool";
    EXPECT_NE(tiles->TileAt(1), nullptr) << "the trail lasts until 3 s";
    gc->MusicCurrentTime = 5.1f;
    Step();
    EXPECT_EQ(tiles->TileAt(1), nullptr);
    EXPECT_NE(tiles->TileAt(2), nullptr);
    EXPECT_EQ(tiles->passedNum(), 0) << "nothing was judged";
    EXPECT_EQ(gc->tilesMissed(), 0);
}

// Trails pay on one beat for the whole run, every 0.075 s of fixed steps (every fourth step) from
// the set-up: a trail laid later pays on the same steps as one laid at once.
TEST_F(TileTest, HeldTrailsComeFourSecondsAheadAndPayOnTheRunsBeat) {
    Start({Ev("Tempo_tr", 1.0f, 8.0f, true), Ev("Tempo_tr", 9.0f, 11.0f, true)});
    // Both are on the road together for a while; the pool has them both from the set-up on.
    const framework::IPool& trails = tiles->tempoPoolGroup().GetPool("Tempo_tr");
    EXPECT_EQ(trails.ObjectCount(), 2u);
    int step = 0;
    std::vector<int> paid;  // the steps since the set-up in which the score rose, by how much
    auto stepAndWatch = [&] {
        const int before = gc->Score;
        Step();
        ++step;
        if (gc->Score != before) paid.push_back(step * 100 + (gc->Score - before));
    };
    stepAndWatch();
    auto* first = Tile<TempoTr>(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tiles->TileAt(1), nullptr) << "9 s is more than 4 s ahead";
    first->_trParticle->SetActive(true);  // ridden
    while (step < 13) stepAndWatch();
    EXPECT_EQ(paid, (std::vector<int>{410, 810, 1210}));

    gc->MusicCurrentTime = 5.5f;
    stepAndWatch();  // step 14: the second trail comes on the road
    auto* second = Tile<TempoTr>(1);
    ASSERT_NE(second, nullptr);
    second->_trParticle->SetActive(true);
    paid.clear();
    while (step < 24) stepAndWatch();
    EXPECT_EQ(paid, (std::vector<int>{1620, 2020, 2420})) << "both on the run's beat";
    EXPECT_EQ(trails.ObjectCount(), 2u) << "none made while the run goes";
}

// A pooled trail has, from the set-up, the room the chart's longest hold needs: laying that hold
// after a short one during the run moves none of its curve or mesh tables.
TEST_F(TileTest, APooledTrailTakesTheChartsLongestHoldWithoutGrowing) {
    Start({Ev("Tempo_tr", 1.0f, 2.0f, true), Ev("Tempo_tr", 20.0f, 28.0f, true)});
    ASSERT_EQ(tiles->tempoPoolGroup().GetPool("Tempo_tr").ObjectCount(), 1u) << "one trail serves both";
    Step();
    auto* trail = Tile<TempoTr>(0);
    ASSERT_NE(trail, nullptr);
    const engine::Mesh& mesh = trail->_tempoSplineMesh->mesh();
    const engine::Spline& curve = trail->_tempoSplineComputer->spline();
    const std::size_t shortPoints = curve.pointCount();
    const auto* vertices = mesh.vertices.data();
    const auto* points = curve.points().data();
    engine::TubeCollider* tube = trail->_meshCollider.get();
    ASSERT_NE(tube, nullptr) << "the trail's volume is made at set-up";
    const auto* line = tube->centreLine().data();
    gc->MusicCurrentTime = 10.0f;
    for (int i = 0; i < 200 && tiles->TileAt(0); ++i) Step();  // passed, then back in the pool
    ASSERT_EQ(tiles->TileAt(0), nullptr);
    gc->MusicCurrentTime = 17.0f;
    Step();
    ASSERT_EQ(Tile<TempoTr>(1), trail) << "the same pooled trail lays the long hold";
    EXPECT_GT(curve.pointCount(), 4 * shortPoints);
    EXPECT_EQ(mesh.vertices.data(), vertices) << "the mesh grew during the run";
    EXPECT_EQ(curve.points().data(), points) << "the curve grew during the run";
    EXPECT_EQ(tube->centreLine().data(), line) << "the volume grew during the run";
}

// A kind's pool holds, from the set-up, as many tiles as stand on the road at once, held and not
// held together: a held tile and the short ones around it do not make one more while the run goes.
TEST_F(TileTest, APoolHoldsItsKindsHeldAndShortTilesStandingTogetherFromTheSetUp) {
    Start({Ev("Tempo_p", 1.0f, 3.0f, true), Ev("Tempo_p", 1.5f), Ev("Tempo_p", 2.0f), Ev("Tempo_p", 2.5f),
           Ev("Tempo_p", 12.0f)});
    const framework::IPool& pool = tiles->tempoPoolGroup().GetPool("Tempo_p");
    EXPECT_EQ(pool.ObjectCount(), 4u) << "the held tile and the three short ones within its stretch";
    std::size_t most = 0;
    for (float clock = 0.0f; clock < 15.0f; clock += 0.25f) {
        gc->MusicCurrentTime = clock;
        Step();
        std::size_t standing = 0;
        for (int i = 0; i < 5; ++i) standing += tiles->TileAt(i) != nullptr;
        most = std::max(most, standing);
    }
    EXPECT_EQ(most, 4u);
    EXPECT_TRUE(tiles->spawned(4));
    EXPECT_EQ(pool.ObjectCount(), 4u) << "none made while the run goes";
}

// A held tile that is not a trail comes on the road 4 s ahead too; it never carries a barrier,
// and before it is laid the revival finds it where it will lie, over its jump.
TEST_F(TileTest, AHeldSingleTileCarriesNoBarrierAndIsFoundOverItsJumpBeforeItIsLaid) {
    Start({Ev("Tempo_p", 1.0f, 1.5f, true), Ev("Tempo_p", 2.0f), Ev("Tempo_p", 20.0f, 20.3f, true), Ev("Tempo_p", 20.1f)},
          {Ev("Road_Reset", 0), Ev("Road_Jump", 20, 20.5f, true), Ev("Road_Reset", 30)});
    ASSERT_EQ(road->jumpRoadList().size(), 1u);
    const float overJump = road->jumpRoadList()[0].TempoX;
    EXPECT_EQ(tiles->GetLocalPosX(2), overJump);
    EXPECT_EQ(tiles->GetLocalPosX(3), TempoBase::offsetxArr[static_cast<std::size_t>(list()[3].roadNum)])
        << "a tile that is not held answers its lane until it is laid";

    Step();
    ASSERT_NE(tiles->TileAt(0), nullptr);
    ASSERT_NE(tiles->TileAt(1), nullptr);
    ASSERT_EQ(barriers->offers.size(), 1u);
    EXPECT_EQ(barriers->offers[0].number, 1) << "the held tile asks for none";

    EXPECT_EQ(tiles->TileAt(2), nullptr);
    gc->MusicCurrentTime = 16.5f;
    Step();
    ASSERT_NE(tiles->TileAt(2), nullptr);
    EXPECT_EQ(tiles->GetLocalPosX(2), overJump) << "the same once it is laid";
}

TEST_F(TileTest, NothingSpawnsWithoutARunner) {
    gc->PlayerTransform = nullptr;
    Start({Ev("Tempo_p", 1.0f)});
    Step(3);
    EXPECT_EQ(tiles->TileAt(0), nullptr);
}

TEST_F(TileTest, RecyclingAndTheRevivalQueries) {
    Start({Ev("Tempo_p", 1.0f), Ev("Tempo_sf", 1.5f), Ev("Tempo_p", 20.0f)});
    Step();
    engine::Node* first = tiles->TileAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tiles->GetLocalPosX(0), TempoBase::offsetxArr[static_cast<std::size_t>(list()[0].roadNum)]);
    EXPECT_EQ(tiles->GetLocalPosX(2), TempoBase::offsetxArr[static_cast<std::size_t>(list()[2].roadNum)])
        << "a tile not on the road yet answers its lane";
    EXPECT_EQ(tiles->GetLocalPosX(3), 0.0f) << "past the last tile: the centre";

    tiles->GetTempo(0);
    EXPECT_EQ(tiles->passedNum(), 1);
    Step(45);
    EXPECT_EQ(tiles->TileAt(0), first) << "a met tile stays for a second";
    Step(10);
    EXPECT_EQ(tiles->TileAt(0), nullptr);
    EXPECT_FALSE(first->activeSelf()) << "back in its pool";

    tiles->ClearCrashTempo(1);
    EXPECT_EQ(tiles->passedNum(), 2);
    EXPECT_EQ(tiles->TileAt(1), nullptr);

    // A replay of the same song keeps its pools: the met tile comes back as the new tile 0.
    Start(list());
    Step();
    EXPECT_EQ(tiles->passedNum(), 0);
    EXPECT_EQ(tiles->TileAt(0), first);
}

TEST_F(TileTest, AReplayWithinTheRecycleDelayKeepsTheNewTile) {
    Start({Ev("Tempo_p", 1.0f)});
    Step();
    tiles->GetTempo(0);
    Start(list());
    Step();
    engine::Node* fresh = tiles->TileAt(0);
    ASSERT_NE(fresh, nullptr);
    Step(60);
    EXPECT_EQ(tiles->TileAt(0), fresh);
}

TEST_F(TileTest, ColourCycleEveryTenthOfASecond) {
    struct Recorder final : framework::IHandleEvent {
        std::span<const framework::EventID> EventList() const override { return ids; }
        void HandleEvent(framework::EventID, const framework::EventData& data) override { seen.push_back(*data.AsInt()); }
        std::array<framework::EventID, 1> ids{framework::EventID::ChangeColor};
        std::vector<int> seen;
    } recorder;
    framework::EventListener listener(&recorder, true);
    Start({Ev("Tempo_p", 1.0f)});
    Step();
    auto* tile = Tile<TempoBase>(0);
    ASSERT_NE(tile, nullptr);
    recorder.seen.clear();
    Step(30);  // 0.6 s of frames
    ASSERT_GE(recorder.seen.size(), 5u);
    ASSERT_LE(recorder.seen.size(), 6u);
    for (std::size_t i = 1; i < recorder.seen.size(); ++i)
        EXPECT_EQ(recorder.seen[i], (recorder.seen[i - 1] + 1) % 3);
    const auto* renderer = tile->node()->Find("model")->GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(renderer->material().GetColor("_Color"), TempoBase::colors()[static_cast<std::size_t>(recorder.seen.back())]);
    EXPECT_EQ(tiles->colorNum(), recorder.seen.back());
}

}  // namespace
}  // namespace lumo::tiles_test
