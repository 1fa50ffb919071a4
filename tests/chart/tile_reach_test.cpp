/*
 * Two sides of one rule are tested here: how long the runner needs to steer, and which tiles come
 * too soon for that. The first test pins the step counts and the seconds made from them. The
 * second feeds short tile lists, jumps and road gaps to UnreachableTiles and compares the message,
 * kind and index that come back. Only the single report a case expects may appear.
 */
#include "chart/tile_reach.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/name_tables.h"

namespace lumo {
namespace {

using ::testing::HasSubstr;

// Without an end, the default of -1 marks a tap: endTime falls back to start and longPress is
// false. An end of 0 or more makes a held tile, so 1.0f and 2.0f give one held for a second.
MusicPoint Tile(std::string_view tag, float start, float end = -1.0f) {
    MusicPoint p;
    p.tag = std::string(tag);
    p.startTime = start;
    p.endTime = end < 0.0f ? start : end;
    p.longPress = end >= 0.0f;
    return p;
}

// The runner's limits, from its steering: a lane over in 9 fixed steps at worst (outwards, from
// the far edge of the first tile's reach), the whole road in 16; from a tile's centre to the
// outer lane in 6.
TEST(TileReach, SteeringAtTheLimitFollowsTheRunnersSteering) {
    EXPECT_EQ(SteeringSteps(2.0, 2.0), 0);
    EXPECT_EQ(SteeringSteps(2.0, 3.4), 0) << "already within reach";
    EXPECT_EQ(SteeringSteps(2.0, 6.0), 6);
    EXPECT_EQ(SteeringSteps(-2.0, -6.0), 6);
    // Starting 1.5 further in than the 2.0 above makes the way 5.5 instead of 4, hence 9 steps and
    // not 6.
    EXPECT_EQ(SteeringSteps(0.5, 6.0), 9);
    EXPECT_EQ(SteeringSteps(-6.0, -2.0), 2) << "inwards the runner has the whole road to aim across";
    EXPECT_DOUBLE_EQ(SteeringSeconds(LaneShift::None), 0.0);
    // 9 steps in 0.18 s make 0.02 s a step; the 16 steps across the road come to 0.32 s at the
    // same rate.
    EXPECT_NEAR(SteeringSeconds(LaneShift::OneLane), 0.18, 1e-6);
    EXPECT_NEAR(SteeringSeconds(LaneShift::AcrossRoad), 0.32, 1e-6);
}

TEST(TileReach, TilesOutOfReachAreNamedWithTheTileBeforeAndTheLanes) {
    using Kind = UnreachableTile::Kind;
    struct Case {
        const char* what;
        MusicPointList tiles;
        TimeSpans jumps, breaks;
        std::string problem;  // empty: every tile in reach
        // Failing cases that name no kind expect this one; where problem is empty it is not looked
        // at.
        Kind kind = Kind::OutOfReach;
    };
    // The jump at 2.5 s to 3.0 s places tiles of 1.4 s to 3.4 s: on the road before it until
    // 2.4 s, in its flight until 2.9 s, on the road after it.
    const TimeSpans jump{{2.5f, 3.0f}};
    // A tap frees the runner 0.04 s after its time (1.3 s gives 1.34 s), a trail at its end. A
    // trail ending at 2.8 s leaves 0.1 s before 2.9 s, short of the 0.18 s for one lane; 3.0 s
    // leaves 0.2 s and passes. For a tile in the flight, steering must be over by 2.4 s, not by
    // the tile's own 2.45 s: from 2.0 s that leaves 2.4 - 2.04 = 0.36 s, enough for 0.32 s, but
    // from 2.1 s only 0.26 s.
    const std::vector<Case> cases = {
        {"close tiles share a lane", {Tile(TempoTag::Tempo_n, 1.0f), Tile(TempoTag::Tempo_n, 1.02f), Tile(TempoTag::Tempo_n, 1.3f), Tile(TempoTag::Tempo_n, 2.1f)}, {}, {}, ""},
        {"tiles out of order are named elsewhere", {Tile(TempoTag::Tempo_n, 3.5f), Tile(TempoTag::Tempo_n, 3.25f)}, {}, {}, ""},
        {"a lane over, any gap the game moves it on", {Tile(TempoTag::Tempo_n, 1.0f), Tile(TempoTag::Tempo_f, 1.4f)}, {}, {}, ""},
        {"a trail let go too late", {Tile(TempoTag::Tempo_tr, 1.0f, 2.8f), Tile(TempoTag::Tempo_n, 2.9f)}, {}, {},
         "tile 1 (\"Tempo_n\" at 2.9 s) cannot be reached from tile 0 (the runner is free of it at 2.8 s): the game may put "
         "it one lane over, 0.18 s of steering away, and 0.1 s are left"},
        {"a trail let go in time", {Tile(TempoTag::Tempo_tr, 1.0f, 2.8f), Tile(TempoTag::Tempo_n, 3.0f)}, {}, {}, ""},
        // The game keeps a tile in the lane of a held tile's last sub-tile (1.9 s) when it comes soon after it.
        {"close after a held tile's last sub-tile", {Tile(TempoTag::Tempo_n, 1.0f, 2.0f), Tile(TempoTag::Tempo_n, 2.1f)}, {}, {}, ""},
        {"after a portal", {Tile(TempoTag::Tempo_flash, 1.0f), Tile(TempoTag::Tempo_n, 1.45f)}, {}, {}, ""},
        {"onto a ramp in time", {Tile(TempoTag::Tempo_n, 1.0f), Tile(TempoTag::Tempo_n, 1.5f)}, jump, {}, ""},
        {"onto a ramp too soon", {Tile(TempoTag::Tempo_n, 1.3f), Tile(TempoTag::Tempo_n, 1.5f)}, jump, {},
         "tile 1 (\"Tempo_n\" at 1.5 s) cannot be reached from tile 0 (the runner is free of it at 1.34 s): the game may put "
         "it anywhere across the road (it stands on the ramp of the jump at 2.5 s), 0.32 s of steering away"},
        {"into the flight from the road before it", {Tile(TempoTag::Tempo_n, 2.0f), Tile(TempoTag::Tempo_n, 2.45f)}, jump, {}, ""},
        {"on the ramp too late for the jump", {Tile(TempoTag::Tempo_n, 2.1f), Tile(TempoTag::Tempo_n, 2.45f)}, jump, {},
         "it anywhere across the road (it stands over the flight of the jump at 2.5 s, the tile before elsewhere by it), 0.32 s "
         "of steering away, and 0.26 s are left"},
        {"along the flight", {Tile(TempoTag::Tempo_n, 2.45f), Tile(TempoTag::Tempo_n, 2.6f), Tile(TempoTag::Tempo_n, 2.75f)}, jump, {}, ""},
        {"off the ramp too soon", {Tile(TempoTag::Tempo_n, 3.3f), Tile(TempoTag::Tempo_n, 3.5f)}, jump, {},
         "tile 1 (\"Tempo_n\" at 3.5 s) cannot be reached from tile 0 (the runner is free of it at 3.34 s): the game may put it "
         "anywhere across the road (it stands past the jump at 2.5 s)"},
        {"held into the flight", {Tile(TempoTag::Tempo_n, 1.8f, 2.6f)}, jump, {},
         "tile 0 (\"Tempo_n\" at 1.8 s) is held into the flight of the jump at 2.5 s: its sub-tile at 2.4",
         Kind::HeldAcrossRamp},
        {"over a gap", {Tile(TempoTag::Tempo_n, 1.0f), Tile(TempoTag::Tempo_n, 2.2f)}, {}, {{2.0f, 2.5f}},
         "tile 1 (\"Tempo_n\" at 2.2 s) lies over a gap in the road (2 s to 2.5 s)", Kind::OverGap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problems = UnreachableTiles(c.tiles, c.jumps, c.breaks);
        if (c.problem.empty()) {
            for (const UnreachableTile& u : problems) ADD_FAILURE() << u.message;
            continue;
        }
        // This must end the test when it fails, as front() on an empty list would be undefined.
        ASSERT_EQ(problems.size(), 1u);
        // Cases quote a stretch of the message, some from its middle; the next check covers the
        // start for all of them.
        EXPECT_THAT(problems.front().message, HasSubstr(c.problem));
        EXPECT_THAT(problems.front().message, ::testing::StartsWith("track \"Tempo\": tile "));
        EXPECT_EQ(problems.front().kind, c.kind);
        // The held tile is alone in its list and is itself at fault; the other failing cases name
        // the second tile.
        EXPECT_EQ(problems.front().index, c.kind == Kind::HeldAcrossRamp ? 0u : 1u);
    }
}

}  // namespace
}  // namespace lumo
