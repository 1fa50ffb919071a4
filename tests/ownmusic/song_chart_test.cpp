#include "ownmusic/song_chart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/chart_report.h"
#include "chart/chart_loader.h"
#include "ownmusic/song_fixtures.h"
#include "shared/name_tables.h"

namespace lumo::ownmusic {
namespace {

using ::testing::HasSubstr;

MusicPoint Tile(std::string_view tag, float start, float end = -1.0f) {
    MusicPoint p;
    p.tag = std::string(tag);
    p.startTime = start;
    p.endTime = end < 0.0f ? start : end;
    p.longPress = end >= 0.0f;
    return p;
}

// The runner's limits, from the game's steering: a lane in 36 fixed steps when the bot has to
// meet a tile at the edge of its reach, the whole road in 46.
TEST(SongChart, SteeringTimesFollowTheRunnersSteering) {
    EXPECT_DOUBLE_EQ(SteeringSeconds(0), 0.0);
    EXPECT_NEAR(SteeringSeconds(1), 0.72, 1e-9);
    EXPECT_NEAR(SteeringSeconds(3), 0.92, 1e-9);
}

TEST(SongChart, TilesOutOfReachAreNamed) {
    struct Case {
        const char* what;
        MusicPointList tiles;
        TimeSpans jumps, breaks;
        std::string problem;  // empty: every tile in reach
    };
    const std::vector<Case> cases = {
        {"close tiles share a lane", {Tile(TempoTag::Tempo_n, 1.0f), Tile(TempoTag::Tempo_n, 1.3f), Tile(TempoTag::Tempo_n, 2.1f)}, {}, {}, ""},
        {"a lane away too soon", {Tile(TempoTag::Tempo_n, 1.0f), Tile(TempoTag::Tempo_f, 1.5f)}, {}, {},
         "tile 1 (\"Tempo_f\" at 1.5 s) cannot be reached"},
        {"a trail let go too late", {Tile(TempoTag::Tempo_tr, 1.0f, 2.8f), Tile(TempoTag::Tempo_n, 3.2f)}, {}, {},
         "tile 1 (\"Tempo_n\" at 3.2 s) cannot be reached: the runner leaves tile 0 at 2.8"},
        {"a held tile let go in time", {Tile(TempoTag::Tempo_n, 1.0f, 2.0f), Tile(TempoTag::Tempo_n, 2.8f)}, {}, {}, ""},
        {"after a portal", {Tile(TempoTag::Tempo_flash, 1.0f), Tile(TempoTag::Tempo_n, 1.5f)}, {}, {}, ""},
        {"onto a ramp", {Tile(TempoTag::Tempo_n, 1.0f), Tile(TempoTag::Tempo_n, 1.8f)}, {{2.5f, 3.0f}}, {},
         "tile 1 (\"Tempo_n\" at 1.8 s) cannot be reached"},
        {"along a ramp", {Tile(TempoTag::Tempo_n, 1.5f), Tile(TempoTag::Tempo_n, 1.8f), Tile(TempoTag::Tempo_n, 4.5f)}, {{2.5f, 3.0f}}, {}, ""},
        {"over a gap", {Tile(TempoTag::Tempo_n, 1.0f), Tile(TempoTag::Tempo_n, 2.2f)}, {}, {{2.0f, 2.5f}},
         "tile 1 (\"Tempo_n\" at 2.2 s) lies over a gap in the road"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problems = UnreachableTiles(c.tiles, c.jumps, c.breaks);
        if (c.problem.empty()) {
            EXPECT_THAT(problems, ::testing::IsEmpty());
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_THAT(problems.front(), HasSubstr(c.problem));
        }
    }
}

// Every style's chart loads, inspects clean, keeps its density and is the same bytes each time.
TEST(SongChart, ChartsOfEveryStyleInspectCleanKeepTheirDensityAndRepeatExactly) {
    const test::Fixture groove = test::FourOnTheFloor(128.0, 60.0, 22050);
    const SongAnalysis song = AnalyseSong(groove.mono, "groove");
    for (const char* name : {"easy", "normal", "hard"}) {
        SCOPED_TRACE(name);
        const ChartStyle style = StyleNamed(name);
        const std::string text = SongChartText(song, style);
        EXPECT_EQ(SongChartText(song, style), text);
        const app::InspectReport report = app::InspectChart(*LoadChartText(text, name));
        EXPECT_THAT(report.problems, ::testing::IsEmpty());
        EXPECT_NEAR(report.musicDurationTime, 60.0, 0.2);

        const ChartTracks tracks = SplitTracks(*LoadChartText(text, name));
        ASSERT_GT(tracks.Tempo->size(), 20u);
        const double beats = static_cast<double>(song.beats.size());
        EXPECT_LE(static_cast<double>(tracks.Tempo->size()), beats * style.subdivision);
        for (std::size_t i = 1; i < tracks.Tempo->size(); ++i) {
            const MusicPoint& a = (*tracks.Tempo)[i - 1];
            const MusicPoint& b = (*tracks.Tempo)[i];
            EXPECT_GE(b.startTime - (a.longPress ? a.endTime : a.startTime), style.shortestGap - 0.002) << "tile " << i;
        }
        // Every tile within 50 ms of a note that was played (beats of the groove and its eighths).
        for (const MusicPoint& p : *tracks.Tempo) {
            double nearest = 1e9;
            for (double t : groove.beats) nearest = std::min({nearest, std::fabs(t - p.startTime), std::fabs(t + 60.0 / 256.0 - p.startTime)});
            EXPECT_LE(nearest, 0.05) << p.tag << " at " << p.startTime;
        }
    }
    EXPECT_THAT([] { StyleNamed("insane"); }, ::testing::ThrowsMessage<std::invalid_argument>(HasSubstr("easy, normal, hard")));
}

}  // namespace
}  // namespace lumo::ownmusic
