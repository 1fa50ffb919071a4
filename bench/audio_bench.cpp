#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/assets/asset_catalog.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/encoded_audio.h"

namespace {

std::vector<std::uint8_t> BundledSong() {
    const auto path = engine::AssetCatalog::DefaultRoot().parent_path() / "content/Game/Dovrelin/Music/demo06.mp3";
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whole-song MP3 decoding, as sound effects are loaded: the hardest bundled song (22.05 kHz mono,
// resampled to the mixer's rate). Reported as seconds of audio per second.
void BM_Mp3DecodeBundledSong(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = BundledSong();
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

// Bytes of the C heap in use (operator new and the decoder's own allocations alike).
double HeapMegabytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// What a song costs in memory by its length, as a download or a stored copy is played: the
// bundled song's bytes repeated to `minutes` (argument 1), then opened streamed (argument 0 = 1)
// or decoded whole (0), and its first minute read as a device reads it. `held_MB` is the heap the
// clip holds besides its encoded bytes; it should not grow with the length when streamed.
void BM_SongMemoryByLength(benchmark::State& state) {
    const bool streamed = state.range(0) != 0;
    const auto minutes = static_cast<double>(state.range(1));
    const std::vector<std::uint8_t> one = BundledSong();
    if (one.empty()) {
        state.SkipWithError("the bundled song is missing");
        return;
    }
    // demo06 is 108.6 s long: copies end to end as one long MPEG stream, cut to the length.
    const auto size = static_cast<std::size_t>(static_cast<double>(one.size()) * minutes * 60.0 / 108.6);
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < size) bytes.insert(bytes.end(), one.begin(), one.end());
    bytes.resize(size);
    double held = 0.0, seconds = 0.0;
    std::vector<float> buffer(2 * 1024);
    for (auto _ : state) {
        auto encoded = engine::EncodedAudio::FromMemory(bytes, "long song");
        const double before = HeapMegabytes();
        auto clip = streamed ? engine::AudioClip::Stream(encoded, "long") : engine::AudioClip::FromBytes(bytes, "long");
        clip->Prefetch(0);
        for (std::int64_t at = 0; at < 60 * engine::kAudioSampleRate; at += 1024) clip->ReadFrames(at, 1024, buffer.data());
        held = HeapMegabytes() - before;
        seconds = clip->length();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["song_min"] = seconds / 60.0;
    state.counters["mp3_MB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    state.counters["held_MB"] = held;
}
BENCHMARK(BM_SongMemoryByLength)
    ->ArgNames({"streamed", "minutes"})
    ->ArgsProduct({{0, 1}, {2, 5, 20}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
