#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_catalog.h"
#include "engine/spline/spline.h"
#include "shared/music_json.h"
#include "track/road_builder.h"

namespace {

constexpr float kSongSeconds = 300.0f;
constexpr float kTileLead = 0.1f;   // the road's tile lead time
constexpr float kTrailStep = 0.1f;  // one trail sample per 0.1 s of a held tile

// The densest bundled chart repeated end to end until it lasts five minutes: each copy's events
// shifted by the length of the copies before it (its last road event plus a short straight).
std::string FiveMinuteChart(float& songSeconds) {
    const auto path =
        (engine::AssetCatalog::DefaultRoot().parent_path() / "content/Game/Dovrelin/Chart/demo06.json").string();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    const nlohmann::json source = nlohmann::json::parse(in);
    float period = 0.0f;
    for (const auto& track : source["PointData"])
        if (track["title"] == "Road")
            for (const auto& p : track["data"]) period = std::max(period, p["startTime"].get<float>());
    period += 0.5f;
    nlohmann::json out = source;
    int copies = 0;
    for (auto& track : out["PointData"]) {
        const nlohmann::json events = track["data"];
        track["data"] = nlohmann::json::array();
        copies = 0;
        for (float shift = 0.0f; shift < kSongSeconds; shift += period, ++copies)
            for (nlohmann::json p : events) {
                p["startTime"] = p["startTime"].get<float>() + shift;
                p["endTime"] = p["endTime"].get<float>() + shift;
                track["data"].push_back(std::move(p));
            }
    }
    songSeconds = period * static_cast<float>(copies);
    return out.dump();
}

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
