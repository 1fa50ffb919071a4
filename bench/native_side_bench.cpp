#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/native_side_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// The desktop native side the repository ships; run from the repository root or with
// LUMO_SOURCE_DIR set.
std::vector<std::string> NativeSide() {
    const char* root = std::getenv("LUMO_SOURCE_DIR");
    return {"python3", std::string(root && *root ? root : ".") + "/tools/native_side.py"};
}

void Report(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// A question and its answer (getVideoFlag): the game waits for it, as for the phone's activity.
void BM_NativeSideAsk(benchmark::State& state) {
    auto side = lumo::NativeSideProcess::Start(NativeSide());
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(side->AskFlag("getVideoFlag"));
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    Report(state, micros);
}
BENCHMARK(BM_NativeSideAsk)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// A rewarded video asked for (code 5) until its result (type 7) is handed over on the main thread.
void BM_NativeSideMessageRoundTrip(benchmark::State& state) {
    auto side = lumo::NativeSideProcess::Start(NativeSide());
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        side->Send(lumo::SendAndroid::ShowRewardedVideo, "");
        while (side->TakeReceived().empty()) std::this_thread::yield();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    Report(state, micros);
}
BENCHMARK(BM_NativeSideMessageRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
