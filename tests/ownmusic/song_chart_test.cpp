/*
 * Turns one synthesised groove into a chart for each style and checks the text by loading it back.
 * The song is analysed once and shared by the styles, so differences between charts come from the
 * style alone. The loaded chart is inspected for problems, then its Tempo track is measured
 * against the style's limits and the beats the groove was written on.
 */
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
            // The gap runs from the end of a held tile but from the start of a tap. With a
            // shortest gap of 0.25 s, a tile held from 1.0 to 1.5 allows the next from 1.748.
            EXPECT_GE(b.startTime - (a.longPress ? a.endTime : a.startTime), style.shortestGap - 0.002) << "tile " << i;
        }
        // Every tile within 50 ms of a note that was played (beats of the groove and its eighths).
        for (const MusicPoint& p : *tracks.Tempo) {
            double nearest = 1e9;
            // At 128 beats a minute a beat lasts 60/128 s, so 60/256 (about 0.234 s) is the eighth
            // halfway to the next one.
            for (double t : groove.beats) nearest = std::min({nearest, std::fabs(t - p.startTime), std::fabs(t + 60.0 / 256.0 - p.startTime)});
            EXPECT_LE(nearest, 0.05) << p.tag << " at " << p.startTime;
        }
    }
    EXPECT_THAT([] { StyleNamed("insane"); }, ::testing::ThrowsMessage<std::invalid_argument>(HasSubstr("easy, normal, hard")));
}

}  // namespace
}  // namespace lumo::ownmusic
