#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "app/chart_report.h"
#include "chart/chart_loader.h"
#include "engine/assets/asset_catalog.h"
#include "engine/spline/spline.h"
#include "shared/dom_chart_reader.h"
#include "shared/repeated_chart.h"
#include "shared/music_json.h"
#include "track/road_builder.h"

namespace {

constexpr float kSongSeconds = 300.0f;
constexpr float kTileLead = 0.1f;   // the road's tile lead time
constexpr float kTrailStep = 0.1f;  // one trail sample per 0.1 s of a held tile

// The densest bundled chart repeated end to end, `copies` times or (with copies 0) until it lasts
// `seconds`.
std::string RepeatedChart(int copies, float seconds, float& songSeconds, std::size_t& events) {
    const lumo::test::RepeatedChart made = lumo::test::RepeatChart(
        lumo::test::BundledChart(engine::AssetCatalog::DefaultRoot().parent_path(), "demo06"), copies, seconds);
    songSeconds = made.songSeconds;
    events = made.events;
    return made.text;
}

std::string FiveMinuteChart(float& songSeconds) {
    std::size_t events = 0;
    return RepeatedChart(0, kSongSeconds, songSeconds, events);
}

void ChartCounters(benchmark::State& state, const std::string& text, std::size_t events) {
    state.counters["events"] = static_cast<double>(events);
    state.counters["chart_kB"] = static_cast<double>(text.size()) / 1024.0;
    // Time per event: constant when the cost is linear in the chart.
    state.counters["per_event"] = benchmark::Counter(static_cast<double>(events),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The chart's one load as a run makes it: reading the text, the checks, the split and the road's
// layout. Argument: copies of the densest bundled chart (370 events, 109 s each).
void BM_ChartLoad(benchmark::State& state) {
    float seconds = 0.0f;
    std::size_t events = 0;
    const std::string text = RepeatedChart(static_cast<int>(state.range(0)), 0.0f, seconds, events);
    for (auto _ : state) benchmark::DoNotOptimize(lumo::LoadChartText(text, "chart"));
    ChartCounters(state, text, events);
    state.counters["song_s"] = seconds;
}
BENCHMARK(BM_ChartLoad)->Arg(1)->Arg(10)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);

// What the same start cost before the one load: the text read into a document (its depth guarded
// by the parser's callback) and walked, a throwaway road laid out to check it, then the text read
// again and the road laid out again by the run.
void BM_ChartLoadBefore(benchmark::State& state) {
    float seconds = 0.0f;
    std::size_t events = 0;
    const std::string text = RepeatedChart(static_cast<int>(state.range(0)), 0.0f, seconds, events);
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            lumo::MusicJson chart = lumo::test::DomParseMusicJson(text, "chart");
            lumo::ChartTracks tracks = lumo::SplitTracks(chart);
            lumo::MusicPointList road = *tracks.Road;
            lumo::RoadBuilder builder(100.0f, [] { return 0.5f; });
            engine::Spline curve;
            builder.CuntRoadInform(road, curve);
            benchmark::DoNotOptimize(builder.splinePointList().data());
        }
    }
    ChartCounters(state, text, events);
    state.counters["song_s"] = seconds;
}
BENCHMARK(BM_ChartLoadBefore)->Arg(1)->Arg(10)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);

// A valid chart of `tiles` normal tiles 0.05 s apart on a ten-second road, as the reproduction
// tool for big charts makes them (its tiles run on past the road).
std::string TileChart(std::size_t tiles) {
    nlohmann::json tempo = nlohmann::json::array();
    for (std::size_t k = 0; k < tiles; ++k) {
        const double t = std::round(static_cast<double>(k) * 0.05 * 1000.0) / 1000.0;
        tempo.push_back({{"tag", "Tempo_n"}, {"startTime", t}, {"endTime", t}});
    }
    const nlohmann::json road = nlohmann::json::array(
        {{{"tag", "Road_Reset"}, {"startTime", 0}, {"endTime", 0}}, {{"tag", "Road_Reset"}, {"startTime", 10}, {"endTime", 10}}});
    return nlohmann::json{{"PointData", {{{"title", "Road"}, {"data", road}}, {{"title", "Tempo"}, {"data", tempo}}}}}.dump();
}

// What `lumo inspect --json` does with a chart once it has the text: the load and the report,
// written out. Argument: tiles.
void BM_ChartInspect(benchmark::State& state) {
    const auto tiles = static_cast<std::size_t>(state.range(0));
    const std::string text = TileChart(tiles);
    std::ostringstream out;
    for (auto _ : state) {
        out.str({});
        lumo::app::WriteInspectJson(lumo::app::InspectChart(*lumo::LoadChartText(text, "chart")), out);
    }
    ChartCounters(state, text, tiles + 2);
}
BENCHMARK(BM_ChartInspect)->Arg(370)->Arg(3700)->Arg(37000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reading the text alone, in one pass, up to charts a run would refuse for their length.
void BM_ChartParse(benchmark::State& state) {
    float seconds = 0.0f;
    std::size_t events = 0;
    const std::string text = RepeatedChart(static_cast<int>(state.range(0)), 0.0f, seconds, events);
    for (auto _ : state) benchmark::DoNotOptimize(lumo::ParseMusicJson(text, "chart"));
    ChartCounters(state, text, events);
}
BENCHMARK(BM_ChartParse)->Arg(1)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// The same with the document reader it replaced (the callback's rescans make it quadratic).
void BM_ChartParseDocumentBefore(benchmark::State& state) {
    float seconds = 0.0f;
    std::size_t events = 0;
    const std::string text = RepeatedChart(static_cast<int>(state.range(0)), 0.0f, seconds, events);
    for (auto _ : state) benchmark::DoNotOptimize(lumo::test::DomParseMusicJson(text, "chart"));
    ChartCounters(state, text, events);
}
BENCHMARK(BM_ChartParseDocumentBefore)->Arg(1)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// What a run's set-up does with a chart before any scene object exists: parse it, split the
// tracks, lay out the road and its run-out, sample both for the runner, and place every tile
// (one sample per tile, a sample every 0.1 s along each held tile).
void BM_ChartProcessing_FiveMinutes(benchmark::State& state) {
    float songSeconds = 0.0f;
    const std::string text = FiveMinuteChart(songSeconds);
    std::size_t roadEvents = 0, tiles = 0, samples = 0, trailSamples = 0;
    for (auto _ : state) {
        lumo::MusicJson chart = lumo::ParseMusicJson(text, "five-minute chart");
        lumo::ChartTracks tracks = lumo::SplitTracks(chart);
        lumo::RoadBuilder builder(100.0f, [] { return 0.25f; });
        engine::Spline curve, endCurve;
        builder.CuntRoadInform(*tracks.Road, curve);
        builder.BuildEndRoad(endCurve);
        std::vector<engine::SplineSample> roadSamples, endSamples;
        builder.RoadSampPoint(curve, endCurve, roadSamples, endSamples);
        const float runLength = builder.MusicTime();
        std::vector<engine::SplineSample> tileSamples;
        tileSamples.reserve(tracks.Tempo->size());
        std::vector<engine::SplineSample> trail;
        trailSamples = 0;
        for (const lumo::MusicPoint& p : *tracks.Tempo) {
            tileSamples.push_back(curve.Evaluate((p.startTime + kTileLead) / runLength));
            if (!p.longPress) continue;
            trail.clear();
            for (float t = p.startTime; t < p.endTime; t += kTrailStep) trail.push_back(curve.Evaluate(t / runLength));
            trailSamples += trail.size();
        }
        benchmark::DoNotOptimize(tileSamples.data());
        roadEvents = tracks.Road->size();
        tiles = tracks.Tempo->size();
        samples = roadSamples.size() + endSamples.size();
    }
    state.counters["song_s"] = songSeconds;
    state.counters["road_events"] = static_cast<double>(roadEvents);
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["road_samples"] = static_cast<double>(samples);
    state.counters["trail_samples"] = static_cast<double>(trailSamples);
    state.counters["chart_kB"] = static_cast<double>(text.size()) / 1024.0;
}
BENCHMARK(BM_ChartProcessing_FiveMinutes)->Unit(benchmark::kMillisecond);

}  // namespace
