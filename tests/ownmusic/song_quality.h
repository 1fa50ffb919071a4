#pragma once

// The analysis and chart making of a demo song, or a variant of it, scored against what the
// synthesiser really played.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chart/chart_loader.h"
#include "content/song_catalog.h"
#include "content/song_truth.h"
#include "content/song_variants.h"
#include "ownmusic/song_analysis.h"
#include "ownmusic/song_chart.h"
#include "shared/music_json.h"

namespace lumo::ownmusic::test {

struct Quality {
    std::string id;
    double seconds = 0.0;
    content::QualityScores scores;  // the tile precision is the lowest of the three styles'
    content::QualityScores aubio;   // aubio's own tracker: beats and tempo only
    double bpm = 0.0, trueBpm = 0.0;
};

// The tiles' start times of a chart made in `style`.
inline std::vector<double> ChartTiles(const SongAnalysis& song, const ChartStyle& style) {
    const auto chart = LoadChartText(SongChartText(song, style), style.name);
    const ChartTracks tracks = SplitTracks(*chart);
    std::vector<double> tiles;
    if (tracks.Tempo)
        for (const MusicPoint& p : *tracks.Tempo) tiles.push_back(p.startTime);
    return tiles;
}

// An excerpt of about `seconds` (at the song's own tempo) from two bars before the first verse;
// 0: the whole song.
inline content::SongPlan QualityPlan(const content::SongRecipe& recipe, const content::SongVariant& variant, double seconds) {
    if (seconds <= 0.0) return content::VariantPlan(recipe, variant);
    const content::SongPlan whole = content::ComposeSong(recipe);
    int first = 0;
    for (const content::Section& s : whole.sections)
        if (s.kind == content::SectionKind::Verse) {
            first = std::max(0, s.firstBar - 2);
            break;
        }
    const int bars = static_cast<int>(std::lround(seconds / whole.Seconds(4.0)));
    return content::VariantPlan(recipe, variant, first, bars);
}

inline Quality MeasureQuality(const content::SongRecipe& recipe, const content::SongVariant& variant, double seconds) {
    const content::SongPlan plan = QualityPlan(recipe, variant, seconds);
    const content::SongTruth truth = content::TruthOf(plan);
    const std::vector<float> mono = content::RenderVariant(plan, variant);
    Quality q;
    q.id = content::VariantId(recipe, variant);
    const SongAnalysis song = AnalyseSong(mono, q.id);
    q.seconds = song.seconds;
    q.bpm = song.bpm;
    q.trueBpm = truth.bpm;
    double precision = 1.0;
    for (const char* style : {"easy", "normal", "hard"})
        precision = std::min(precision, content::TilePrecision(ChartTiles(song, StyleNamed(style)), truth));
    q.scores = content::Score({}, song.beats, song.bpm, truth);
    q.scores.tilePrecision = precision;
    q.aubio = content::Score({}, song.aubioBeats, song.aubioBpm, truth);
    return q;
}

}  // namespace lumo::ownmusic::test
