/*
 * Checks the road controller in a scene: Init builds the road from RoadPointList, finishes after a
 * short wait, and then answers where the runner, tiles and trails stand. Tests go through Init
 * themselves or through Build, and advance the wait with Step. The runner's position is asked for
 * as a fraction of the road, while tiles and jumps go by seconds, at 100 units a second. On-demand
 * samples and jump lookups are compared with plain full versions.
 */
#include "track/road_ctr.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/math.h"
#include "road_scene_fixture.h"

namespace lumo {
namespace {

using test::Ev;

class RoadCtrTest : public test::RoadSceneTest {};

TEST_F(RoadCtrTest, ReadyAfterAShortWaitWithSamplesAndRunLength) {
    road->RoadPointList = std::make_shared<MusicPointList>(
        MusicPointList{Ev("Road_Reset", 0), Ev("Road_Jump", 2, 2.5f, true), Ev("Road_Reset", 4)});
    road->Init(gc, [this] { ++callbacks; });
    EXPECT_FALSE(road->isInit);
    EXPECT_EQ(callbacks, 0) << "the ramps and markers wait 0.1 s";
    // Ten steps of 0.02 s are 0.2 s, enough to pass the wait.
    Step(10);
    EXPECT_TRUE(road->isInit);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FLOAT_EQ(gc->MusicDurationTime, 4.0f);
    // 4 s are 400 units, and at 2 units a sample that is 200 steps plus the first point.
    EXPECT_EQ(road->roadSampleCount(), 201u);
    EXPECT_EQ(road->EndRoadSplineSampleList.size(), 501u);
    EXPECT_EQ(road->jumpRoadList().size(), 1u);
    // The argument here is a fraction of the road, half of 400; the call below takes seconds.
    EXPECT_NEAR(road->GetSamplePoint(0.5f).Position.z, 200.0f, 1e-2f);
    EXPECT_NEAR(road->GetSceneTempoSampPoint(1.0f).position.z, 100.0f, 1e-2f);
}

// The road's samples are made as they are asked for, a window at a time: in any order of asking
// they are exactly the list made whole, and so is the runner's blend of them.
TEST_F(RoadCtrTest, SamplesMadeOnDemandAreTheWholeList) {
    road->RoadPointList = std::make_shared<MusicPointList>(MusicPointList{
        Ev("Road_Reset", 0), Ev("Road_Jump", 3, 2.5f, true), Ev("Road_Reset", 7), Ev("Road_Reset", 14)});
    road->Init(gc, [] {});
    Step(10);
    ASSERT_TRUE(road->isInit);
    std::vector<engine::SplineSample> whole, scratch;
    const engine::Spline& curve = road->roadSpline()->spline();
    // The curve also fills the end road's place only because both arguments are required; scratch
    // is not compared.
    road->builder()->RoadSampPoint(curve, curve, whole, scratch);
    ASSERT_EQ(road->roadSampleCount(), whole.size());
    ASSERT_GT(whole.size(), 600u) << "longer than a few windows";
    auto same = [&](std::size_t k) {
        const engine::SplineSample& s = road->RoadSample(k);
        return s.position == whole[k].position && s.rotation == whole[k].rotation && s.up == whole[k].up &&
               s.forward == whole[k].forward && s.percent == whole[k].percent;
    };
    // Jumps far forward and back, so samples are first asked for out of order and not in one
    // sweep.
    for (std::size_t k : {std::size_t{0}, whole.size() - 1, std::size_t{300}, std::size_t{5}, whole.size() / 2})
        EXPECT_TRUE(same(k)) << "sample " << k;
    for (std::size_t k = whole.size(); k-- > 0;) ASSERT_TRUE(same(k)) << "sample " << k << ", asked backwards";
    // This step does not line up with the sample spacing, so the blends fall at varying points
    // between two samples.
    for (float p = 0.0f; p <= 1.0f; p += 0.0013f) {
        const SplineSamplePoint lazy = road->GetSamplePoint(p), full = BlendSamples(whole, p);
        ASSERT_EQ(lazy.Position, full.Position) << p;
        ASSERT_EQ(lazy.Rotation, full.Rotation) << p;
    }
}

TEST_F(RoadCtrTest, JumpHeightsAndTilesNearARamp) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Jump", 2, 2.5f, true), Ev("Road_Reset", 4)}));
    gc->MusicCurrentTime = 2.25f;
    EXPECT_FLOAT_EQ(road->GetPlayerJumpPosY(0), 50.0f) << "half a second at PlayerSpeed 100, peak 1";
    gc->MusicCurrentTime = 3.0f;
    EXPECT_FLOAT_EQ(road->GetPlayerJumpPosY(0), 0.0f);

    const float tempoX = road->jumpRoadList()[0].TempoX;
    // 0.1 s of lead: a tile 0.7 s before the jump is looked at 0.6 s before it.
    EXPECT_EQ(road->GetTempoJumpPos(2.0f - 0.7f), glm::vec3(tempoX, 0, 0));
    // 2.15 plus the lead of 0.1 is 2.25, the middle of the jump, where the height peaks at 50.
    EXPECT_FLOAT_EQ(road->GetTempoJumpPos(2.15f).y, 50.0f);
    // With the lead this is 0.6, before the ramp's reach begins at 1.0.
    EXPECT_EQ(road->GetTempoJumpPos(0.5f), glm::vec3(0)) << "too early for the ramp";
    EXPECT_EQ(road->CheckJumpRoadPos(0, tempoX), true);
    // Only one ramp exists, so index 1 is out of range.
    EXPECT_THROW(road->GetPlayerJumpPosY(1), std::out_of_range);
}

TEST_F(RoadCtrTest, TileSamplesAheadOfTheBeatAndAlongTrails) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Reset", 10)}));
    // Single tiles get the 0.1 s lead: a beat at 1 s is placed at 110, not 100.
    const auto tiles = road->GetTempoSamplePoint(MusicPointList{Ev("Tempo_n", 1), Ev("Tempo_n", 2)});
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_NEAR(tiles[0].position.z, 110.0f, 1e-2f);
    // Trail lengths rounded half to even: 2.5 samples -> 2, 3.5 -> 4.
    EXPECT_EQ(road->GetTempoSamplePoint(Ev("Tempo_tr", 1, 1.25f)).size(), 2u);
    EXPECT_EQ(road->GetTempoSamplePoint(Ev("Tempo_tr", 0, 0.35f)).size(), 4u);
    // Trail samples lie 10 units apart, so half a second gives five, from 300 to 340; the end at
    // 350 is not among them.
    const auto trail = road->GetTempoSamplePoint(Ev("Tempo_tr", 3, 3.5f));
    ASSERT_EQ(trail.size(), 5u);
    EXPECT_NEAR(trail[0].position.z, 300.0f, 1e-2f) << "no lead along a trail";
    EXPECT_NEAR(trail[4].position.z, 340.0f, 1e-2f);
}

TEST_F(RoadCtrTest, CurveIntoMinusZIsAnErrorNotACrash) {
    // The builder's error surfaces as a false result and a stored message, and the controller
    // stays not ready.
    EXPECT_FALSE(Build({Ev("Road_Reset", 0), Ev("Road_TurnR", 1), Ev("Road_TurnR", 3), Ev("Road_Reset", 5)}));
    EXPECT_EQ(road->buildError(), "出现-Z方向Road_TurnR3");
    EXPECT_FALSE(road->isInit);
}

TEST_F(RoadCtrTest, ReplayKeepsTheRoadAndCallsBackAtOnce) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Reset", 4)}));
    const std::uint64_t builds = RoadBuilder::BuildCount();
    gc->IsRePlay = true;
    // On a replay this 9 s list must be ignored: MusicTime, the build count and the samples all
    // stay those of the 4 s road.
    road->RoadPointList = std::make_shared<MusicPointList>(MusicPointList{Ev("Road_Reset", 0), Ev("Road_Reset", 9)});
    road->Init(gc, [this] { ++callbacks; });
    // One call came from the first build; the second arrives inside Init, without any Step.
    EXPECT_EQ(callbacks, 2);
    EXPECT_FLOAT_EQ(road->MusicTime, 4.0f);
    EXPECT_EQ(RoadBuilder::BuildCount(), builds);
    EXPECT_EQ(road->roadSampleCount(), 201u) << "the samples of the 4 s road";
}

// A tile asks only the jumps near it; the answer is the one every jump would give: the last jump
// whose reach (from 1 s before it to 0.5 s after it) holds the tile's time plus the lead.
TEST_F(RoadCtrTest, TilesNearJumpsOfEveryLength) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Jump", 2, 2.5f, true), Ev("Road_Reset", 3),
                       Ev("Road_Jump", 4, 6, true), Ev("Road_Reset", 6.5f), Ev("Road_Jump", 7, 7.3f, true),
                       Ev("Road_Jump", 7.6f, 7.8f, true), Ev("Road_Reset", 9), Ev("Road_Jump", 12, 13.5f, true),
                       Ev("Road_Reset", 16)}));
    const auto& jumps = road->builder()->playerJumpRoadPoint();
    ASSERT_EQ(jumps.size(), 5u);
    // The plain reference: it goes through all the jumps, and a later match overwrites an earlier
    // one. For a tile at 7.0 the time looked at is 7.1, inside the jump from 7 to 7.3 but also
    // within reach of the one at 7.6, so the answer is the later ramp's lane at height 0.
    auto everyJump = [&](float startTime) {
        const float t = startTime + 0.1f;
        glm::vec3 at(0.0f);
        for (std::size_t j = 0; j < jumps.size(); ++j) {
            const float a = jumps[j].startTime, e = jumps[j].endTime;
            if (!(a - 1.0f <= t && t <= e + 0.5f)) continue;
            const float y = (t < a || t > e) ? 0.0f
                                             : (e - a) * road->JumpCurve.Evaluate(engine::math::InverseLerp(a, e, t)) * 100.0f;
            at = glm::vec3(road->jumpRoadList()[j].TempoX, y, 0.0f);
        }
        return at;
    };
    int nearOne = 0;
    // Runs from -2 s to 18 s, so times before the road and past its end at 16 s are covered as
    // well.
    for (int k = -200; k <= 1800; ++k) {
        const float time = static_cast<float>(k) * 0.01f;
        const glm::vec3 want = everyJump(time);
        EXPECT_EQ(road->GetTempoJumpPos(time), want) << time;
        nearOne += want != glm::vec3(0.0f);
    }
    // Guards against a comparison that passes only because both sides are zero nearly everywhere.
    EXPECT_GT(nearOne, 500);
}

}  // namespace
}  // namespace lumo
