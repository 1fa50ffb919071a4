/*
 * Checks how a list of timed music events becomes spline points, distances and surface pieces.
 * Most tests build a whole road through Built, at 100 units a second, and compare points by index,
 * so the number of points each earlier event adds decides which index is read. The road starts at
 * the origin along +Z with +Y as its normal, and Tan1 is the handle ahead of a point, Tan2 the one
 * behind. Later tests use the finished builder for measured lengths, percent cuts and sample
 * lists.
 */
#include "track/road_builder.h"

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/spline/spline.h"
#include "track/from_scratch_road_builder.h"

namespace lumo {
namespace {

// A negative end means a moment without duration: endTime is then set to the start.
MusicPoint Ev(std::string tag, float start, float end = -1.0f, bool held = false) {
    MusicPoint p;
    p.tag = std::move(tag);
    p.startTime = start;
    p.endTime = end < 0.0f ? start : end;
    p.longPress = held;
    return p;
}

// A builder with its own curve and a fixed draw for the roll's sense.
struct Built {
    // The list is taken by value and kept in road because the builder writes distances into the
    // events, which tests read back from there. The draw is captured by value, so the builder's
    // callback stays valid after the constructor returns.
    explicit Built(MusicPointList events, float draw = 0.25f)
        : road(std::move(events)), builder(100.0f, [draw] { return draw; }) {
        builder.CuntRoadInform(road, curve);
    }
    // at() makes a wrong index throw instead of reading past the list.
    const RoadSplinePoint& P(std::size_t i) const { return builder.splinePointList().at(i); }
    MusicPointList road;
    engine::Spline curve;
    RoadBuilder builder;
};

void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, float tol = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

TEST(RoadBuilder, DistancesFollowHeldEventsAndEqualTimes) {
    Built b({Ev("Road_Reset", 1), Ev("Road_Reset", 1), Ev("Road_Jump", 2, 2.5f, true), Ev("Road_Reset", 4)});
    // Distances are seconds times 100: 1 s before the first event gives 100, the jump held from 2
    // to 2.5 gives 50, and the 1.5 s from its end to the event at 4 give 150.
    EXPECT_FLOAT_EQ(b.road[0].previousDis, 100);
    EXPECT_FLOAT_EQ(b.road[1].previousDis, 0) << "same time as an event that is not held";
    EXPECT_FLOAT_EQ(b.road[2].nextDis, 50) << "held: its own duration";
    EXPECT_FLOAT_EQ(b.road[3].previousDis, 150) << "after a held event: from its end";
    EXPECT_FLOAT_EQ(b.road[3].nextDis, -1) << "the last event keeps the chart's value";
    EXPECT_EQ(b.builder.playerJumpRoadPoint().size(), 1u);
}

TEST(RoadBuilder, StraightsHeldAndAtTheSameMoment) {
    // The turn leads right ("X"); then an event at the same time keeps its handles along forward.
    Built b({Ev("Road_Reset", 0), Ev("Road_TurnR", 1), Ev("Road_Reset", 3), Ev("Road_Reset", 3),
             Ev("Road_Break", 4, 4.5f, true), Ev("Road_Reset", 6)});
    EXPECT_EQ(b.builder.straightDir(), "X");
    // Points so far: one for the opening, two for the turn, one for each event at 3. Index 4 is
    // therefore the second of the two simultaneous events, and its handles still point along Z
    // although the road now runs along X.
    const RoadSplinePoint& same = b.P(4);
    ExpectVec(same.Tan1 - same.Pos, {0, 0, 1});
    ExpectVec(same.Tan2 - same.Pos, {0, 0, -1});
    ExpectVec(b.P(6).Pos - b.P(5).Pos, {50, 0, 0});  // the held break spans its duration
    ExpectVec(b.P(5).Tan1 - b.P(5).Pos, {1, 0, 0});
    EXPECT_EQ(b.builder.breakMusicPoints().size(), 1u);
}

TEST(RoadBuilder, WaveHasAbsoluteHeights) {
    Built b({Ev("Road_Reset", 0), Ev("Road_Wave", 1), Ev("Road_Reset", 5)});
    // One point for the opening, five for the wave and one for the closing event. The wave is not
    // held, so it fills the 400 units up to the next event, its points 100 apart.
    ASSERT_EQ(b.builder.splinePointList().size(), 7u);
    const float heights[5] = {-5, 5, -5, 5, -5};
    for (int f = 0; f < 5; ++f) {
        SCOPED_TRACE(f);
        ExpectVec(b.P(1 + f).Pos, {0, heights[f], 100.0f + 100.0f * f});
    }
    // The wave's outer handles collapse onto their points; the inner ones reach 50, half the
    // spacing.
    EXPECT_EQ(b.P(1).Tan2, b.P(1).Pos);
    EXPECT_EQ(b.P(5).Tan1, b.P(5).Pos);
    ExpectVec(b.P(2).Tan1 - b.P(2).Pos, {0, 0, 50});
}

TEST(RoadBuilder, RollTurnsAFullCircleInTheDrawnSense) {
    for (float draw : {0.25f, 0.75f}) {
        SCOPED_TRACE(draw);
        Built b({Ev("Road_Reset", 0), Ev("Road_Ang360", 1), Ev("Road_Reset", 5)}, draw);
        // +90 about forward carries up into left; a draw above 0.5 turns the other way.
        ExpectVec(b.P(2).Nor, draw > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(-1, 0, 0));
        // Halfway round, the normal points straight down whichever way the roll turns, so one
        // expectation serves both draws.
        ExpectVec(b.P(3).Nor, {0, -1, 0});
        ExpectVec(b.P(5).Nor, {0, 1, 0});
    }
}

TEST(RoadBuilder, LoopRadiusAndSidewaysDrift) {
    Built b({Ev("Road_Reset", 0), Ev("Road_Ring360", 1, 3, true), Ev("Road_Reset", 5)});
    // Two seconds held are 200 units of circumference, and 200 / (2 * pi) is 100 / pi, about 31.8.
    // The top of the loop is therefore near 63.7, with half of the 24 units of drift done.
    const float r = 100.0f / 3.1415927f;
    const RoadSplinePoint& start = b.P(1);
    ExpectVec(start.Pos, {0, 0, 100});
    ExpectVec(b.P(3).Pos, start.Pos + glm::vec3(12, 2 * r, 0));
    EXPECT_EQ(b.P(3).Nor, glm::vec3(0, -1, 0));
    ExpectVec(b.P(5).Pos, start.Pos + glm::vec3(24, 0, 0));  // 24 to the side, same height and place
    ExpectVec(b.P(2).Tan1 - b.P(2).Pos, {1.5f, r / 2, 0});
}

TEST(RoadBuilder, BankRollsAQuarterAndBack) {
    Built b({Ev("Road_Reset", 0), Ev("Road_Ang90L", 1), Ev("Road_Reset", 4)});
    // The bank lasts 3 s, or 300 units: it is fully rolled 80 after its start and begins to roll
    // back 80 before its end, at 220.
    ExpectVec(b.P(2).Pos - b.P(1).Pos, {0, 0, 80});
    ExpectVec(b.P(3).Pos - b.P(1).Pos, {0, 0, 220});
    ExpectVec(b.P(2).Nor, {1, 0, 0});  // -90 about forward
    ExpectVec(b.P(4).Nor, {0, 1, 0});
}

TEST(RoadBuilder, SecondRightCurveWouldHeadBackAndIsRefused) {
    // The first curve turns +Z into +X, so the second would turn +X into -Z. Its time of 3.5 has
    // to show up in the message, and its index is 2.
    MusicPointList road = {Ev("Road_Reset", 0), Ev("Road_TurnR", 1), Ev("Road_TurnR", 3.5f), Ev("Road_Reset", 6)};
    engine::Spline curve;
    RoadBuilder builder(100.0f, [] { return 0.0f; });
    try {
        builder.CuntRoadInform(road, curve);
        FAIL() << "a curve into -Z was accepted";
    } catch (const RoadError& e) {
        EXPECT_STREQ(e.what(), "出现-Z方向Road_TurnR3.5");
        EXPECT_EQ(e.eventIndex(), 2u);
    }
}

TEST(RoadBuilder, RoadKeepsPaceWithTheMusicThroughEveryShape) {
    // Shaped segments held to where the next one starts: each event should sit at startTime x
    // PlayerSpeed along the curve, up to what the Bezier shapes gain or lose against their distance.
    Built b({Ev("Road_Reset", 0), Ev("Road_Wave", 1, 4, true), Ev("Road_Jump", 4, 4.5f, true),
             Ev("Road_Ring360", 6, 8, true), Ev("Road_TurnL", 9, 12, true), Ev("Road_Ang360", 12, 14, true),
             Ev("Road_Ang90R", 14, 18, true), Ev("Road_Turn", 18), Ev("Road_TurnR", 18, 21, true),
             Ev("Road_Break", 21, 21.5f, true), Ev("Road_Reset", 24)});
    const auto& records = b.builder.eventRecords();
    ASSERT_EQ(records.size(), b.road.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(b.road[i].tag);
        // An event that adds no points has no length at its start, so the optional must be tested
        // before it is read.
        if (!records[i].lengthAtStart) {
            EXPECT_EQ(b.road[i].tag, "Road_Turn");
            EXPECT_FLOAT_EQ(records[i].roadOffset, records[i - 1].roadOffset) << "no points: nothing changes";
            continue;
        }
        // Ten units are a tenth of a second at this speed.
        EXPECT_NEAR(*records[i].lengthAtStart, b.road[i].startTime * 100.0f, 10.0f);
    }
    // The left curve and the later right curve cancel out, so the heading is back to Z.
    EXPECT_EQ(b.builder.straightDir(), "Z");
}

TEST(RoadBuilder, CurveAppliesTheCorrectionTwice) {
    // The bank ends at its start time, so the correction left for the curve is -400: the curve's
    // first point moves back by it once and its end point once more.
    Built b({Ev("Road_Reset", 0), Ev("Road_Ang90R", 1), Ev("Road_TurnR", 5), Ev("Road_Reset", 8)});
    // The curve covers 300 units as a quarter circle, whose radius is 300 * 2 / pi, about 191. Its
    // end thus lies at z = 500 - 400 + 191, about 291.
    const float j = 300.0f * 2.0f / 3.1415927f;
    ExpectVec(b.P(5).Pos, {0, 0, 500});
    ExpectVec(b.P(6).Pos, {j, 0, 500.0f - 400.0f + j});
    ExpectVec(b.P(6).Tan2, b.P(6).Pos - glm::vec3(j / 2, 0, 0));
}

TEST(RoadBuilder, IncrementalMeasuringGivesTheSameLengths) {
    MusicPointList road = {Ev("Road_Reset", 0), Ev("Road_Wave", 1), Ev("Road_Ring360", 3, 5, true),
                           Ev("Road_TurnL", 6), Ev("Road_Ang90L", 8), Ev("Road_Reset", 11)};
    // Building writes into the event list, so the reference gets its own copy.
    MusicPointList copy = road;
    Built incremental(road);
    engine::Spline curve;
    test::FromScratchRoadBuilder reference(100.0f, [] { return 0.25f; });
    reference.CuntRoadInform(copy, curve);
    ASSERT_EQ(reference.eventRecords().size(), incremental.builder.eventRecords().size());
    for (std::size_t i = 0; i < road.size(); ++i) {
        // Compared exactly and not within a tolerance: measuring step by step must give the very
        // same numbers as a full rebuild.
        EXPECT_EQ(reference.eventRecords()[i].lengthAfter, incremental.builder.eventRecords()[i].lengthAfter);
        EXPECT_EQ(reference.eventRecords()[i].lengthAtStart, incremental.builder.eventRecords()[i].lengthAtStart);
    }
}

TEST(RoadBuilder, OpeningWithAShapeStartsAtTheOrigin) {
    Built b({Ev("Road_Ang360", 1), Ev("Road_Reset", 5)});
    // The shape starts at 1 s, so an extra point at the origin comes first and the road covers 100
    // units before the shape.
    ExpectVec(b.P(0).Pos, {0, 0, 0});
    ExpectVec(b.P(1).Pos, {0, 0, 100});
    EXPECT_NEAR(*b.builder.eventRecords()[0].lengthAtStart, 100.0f, 1e-3f);
}

TEST(RoadBuilder, TrackWithoutShapesIsRefused) {
    // Neither tag adds points, which leaves nothing to build a road from.
    MusicPointList road = {Ev("Road_Turn", 0), Ev("Road_Whatever", 2)};
    engine::Spline curve;
    RoadBuilder builder;
    EXPECT_THROW(builder.CuntRoadInform(road, curve), RoadError);
}

// Flattens the cuts into bare fractions, in list order, so ends and starts can be compared in one
// go.
std::vector<float> Bounds(const RoadBuilder& b) {
    std::vector<float> nums;
    for (const PercentPoint& p : b.percentPoints()) nums.push_back(p.Num);
    return nums;
}

TEST(RoadBuilder, PercentPointsCutTheRoadIntoPiecesUnderAQuarter) {
    using ::testing::ElementsAre;
    using ::testing::FloatEq;
    {
        // Four equal pieces would be exactly a quarter each, which is not under it, so the road is
        // cut into five. Inner cuts appear twice, as the end of one piece and the start of the
        // next.
        Built none({Ev("Road_Reset", 0), Ev("Road_Reset", 10)});
        EXPECT_THAT(Bounds(none.builder), ElementsAre(0, FloatEq(0.2f), FloatEq(0.2f), FloatEq(0.4f), FloatEq(0.4f),
                                                      FloatEq(0.6f), FloatEq(0.6f), FloatEq(0.8f), FloatEq(0.8f), 1));
        EXPECT_EQ(none.builder.percentPoints()[1].Type, "end");
        EXPECT_EQ(none.builder.percentPoints()[2].Type, "start");
    }
    {
        // The gap from 0.5 to 0.6 leaves two stretches: 0.5 needs three pieces of 1/6, since
        // halves would be a full quarter, and 0.4 needs two of 0.2.
        Built half({Ev("Road_Reset", 0), Ev("Road_Break", 5, 6, true), Ev("Road_Reset", 10)});
        const auto pieces = half.builder.SurfacePieces();
        ASSERT_EQ(pieces.size(), 5u);
        EXPECT_FLOAT_EQ(pieces[0].second, 1.0f / 6.0f);
        EXPECT_FLOAT_EQ(pieces[1].second, 1.0f / 3.0f);
        EXPECT_FLOAT_EQ(pieces[2].second, 0.5f);
        EXPECT_FLOAT_EQ(pieces[3].first, 0.6f);
        EXPECT_FLOAT_EQ(pieces[3].second, 0.8f);
    }
    {
        Built atZero({Ev("Road_Break", 0, 1, true), Ev("Road_Reset", 10)});
        const auto pieces = atZero.builder.SurfacePieces();
        EXPECT_EQ(pieces.front(), std::make_pair(0.0f, 0.0f)) << "a zero-length piece before the gap";
        EXPECT_FLOAT_EQ(pieces[1].first, 0.1f);
        for (const auto& [from, to] : pieces) EXPECT_LT(to - from, 0.25f);
    }
}

TEST(RoadBuilder, SampleListsAndTheRunnerBlend) {
    Built b({Ev("Road_Reset", 0), Ev("Road_Reset", 120)});
    engine::Spline end;
    b.builder.BuildEndRoad(end);
    std::vector<engine::SplineSample> road, endRoad;
    b.builder.RoadSampPoint(b.curve, end, road, endRoad);
    // 120 s are 12000 units; at 2 units a sample that is 6000 steps plus the first point. The end
    // road carries on from z = 12000 to 13000.
    EXPECT_EQ(road.size(), 6001u);
    EXPECT_EQ(endRoad.size(), 501u);  // 1000 units at 2 units a sample
    ExpectVec(endRoad.back().position, {0, 0, 13000});

    EXPECT_EQ(BlendSamples(road, 0).Position, road.front().position);
    EXPECT_EQ(BlendSamples(road, 1).Position, road.back().position);
    // Fractions outside 0 to 1 are held at the last or first sample.
    EXPECT_EQ(BlendSamples(road, 1.5f).Position, road.back().position);
    EXPECT_EQ(BlendSamples(road, -0.5f).Position, road.front().position);
    // With 6000 steps this falls midway between samples 2 and 3, so the blend must be their
    // average.
    const float between = 2.5f / 6000.0f;
    ExpectVec(BlendSamples(road, between).Position, (road[2].position + road[3].position) * 0.5f, 1e-2f);
}

}  // namespace
}  // namespace lumo
