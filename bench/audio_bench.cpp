#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/audio/audio_clip.h"
#include "engine/assets/asset_catalog.h"

namespace {

// Whole-song MP3 decoding, as a download does before the song can be offered: the hardest bundled
// song (22.05 kHz mono, resampled to the mixer's rate). Reported as seconds of audio per second.
void BM_Mp3DecodeBundledSong(benchmark::State& state) {
    const auto path = engine::AssetCatalog::DefaultRoot().parent_path() / "content/Game/Dovrelin/Music/demo06.mp3";
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.empty()) {
        state.SkipWithError("the bundled song is missing");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        auto clip = engine::AudioClip::FromMp3(bytes, "demo06");
        seconds += clip->length();
        benchmark::DoNotOptimize(clip);
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mp3DecodeBundledSong)->Unit(benchmark::kMillisecond);

}  // namespace
