#include <sys/resource.h>

#include <filesystem>

#include <benchmark/benchmark.h>

#include "engine/assets/asset_catalog.h"
#include "ownmusic/song_analysis.h"
#include "ownmusic/song_chart.h"
#include "ownmusic/song_fixtures.h"
#include "ownmusic/song_maker.h"
#include "ownmusic/song_quality.h"

namespace {

// Analysis and chart making of a three-minute groove, already decoded: the share of the work
// that is ours and aubio's. Reported as seconds of song per second (the goal: 50 or more).
void BM_AnalyseAndChartThreeMinutes(benchmark::State& state) {
    const auto groove = lumo::ownmusic::test::FourOnTheFloor(124.0, 180.0, lumo::ownmusic::kAnalysisRate);
    const auto style = lumo::ownmusic::StyleNamed("hard");
    double seconds = 0.0;
    for (auto _ : state) {
        const auto song = lumo::ownmusic::AnalyseSong(groove.mono, "groove");
        auto chart = lumo::ownmusic::SongChartText(song, style);
        benchmark::DoNotOptimize(chart);
        seconds += song.seconds;
    }
    state.counters["song_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalyseAndChartThreeMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole of `lumo chart` on a bundled song: MP3 decoding, analysis and chart making.
void BM_ChartFromBundledMp3(benchmark::State& state) {
    const auto path = engine::AssetCatalog::DefaultRoot().parent_path() / "content/Game/Dovrelin/Music/demo06.mp3";
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("the bundled song is missing");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const auto made = lumo::ownmusic::MakeChartFromFile(path, "normal");
        seconds += made.analysis.seconds;
        benchmark::DoNotOptimize(made.text);
    }
    state.counters["song_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChartFromBundledMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A ten-minute song from the start: the process's peak resident memory after its analysis, in MB
// (the goal: under 100 MB for the analysis itself; the figure includes the benchmark program).
void BM_TenMinuteSongPeakMemory(benchmark::State& state) {
    const auto groove = lumo::ownmusic::test::FourOnTheFloor(124.0, 600.0, lumo::ownmusic::kAnalysisRate);
    for (auto _ : state) {
        const auto song = lumo::ownmusic::AnalyseSong(groove.mono, "groove");
        auto chart = lumo::ownmusic::SongChartText(song, lumo::ownmusic::StyleNamed("hard"));
        benchmark::DoNotOptimize(chart);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_TenMinuteSongPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

namespace {

// The analysis and chart making scored against what the synthesiser played, on every demo song
// whole and every variant of it (docs/own-music.md): the lowest tile precision of the three
// styles, the beat F-measure, the tempo error in per cent, and aubio's own tracker beside them.
void BM_QualityOfDemoSongs(benchmark::State& state) {
    const auto& recipe = lumo::content::SongCatalog()[static_cast<std::size_t>(state.range(0))];
    const auto& variant = lumo::content::SongVariants()[static_cast<std::size_t>(state.range(1))];
    lumo::ownmusic::test::Quality q;
    for (auto _ : state) q = lumo::ownmusic::test::MeasureQuality(recipe, variant, 0.0);
    state.SetLabel(q.id);
    state.counters["tiles"] = q.scores.tilePrecision;
    state.counters["beatF"] = q.scores.beatF;
    state.counters["tempo_err_pct"] = 100.0 * q.scores.tempoError;
    state.counters["aubio_beatF"] = q.aubio.beatF;
    state.counters["aubio_tempo_err_pct"] = 100.0 * q.aubio.tempoError;
}
BENCHMARK(BM_QualityOfDemoSongs)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 5, 1), benchmark::CreateDenseRange(0, 5, 1)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
