#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "alloc_counter.h"
#include "app/bots/bot.h"
#include "app/simulation.h"
#include "engine/random/random.h"
#include "engine/scene/node.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "engine/time/time.h"
#include "music/download_manager.h"
#include "run/game_controller.h"

namespace {

// The bundled song with the most tiles (hard, 168 BPM).
constexpr const char* kDensestSong = "demo06";

// One fixed step of a bundled song played by the perfect bot after the game's own start-up and
// loading: the clock, runner, camera, tiles, scenery, switches, barriers, physics, HUD and the
// music channel. Each frame is exactly one fixed step.
void BM_DensestSongStep(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    storage_test::TempFolder data;
    engine::DataFolder::SetOverride(data.path());
    engine::PlayerPrefs::Close();
    {
        lumo::app::Simulation sim({.frameSeconds = engine::Time::kFixedStep});
        sim.StartUp();
        engine::Random::Seed(5);
        lumo::GameController& gc = sim.LoadSong(kDensestSong);
        auto bot = lumo::app::MakeBot("perfect");
        auto start = [&] {
            for (int i = 0; i < 200 && !gc.GameStartFlag; ++i) {
                if (i % 25 == 0) sim.Tap(); else sim.Tick();
            }
            if (!gc.GameStartFlag) throw std::runtime_error("the benchmark run did not start");
        };
        // The end of the road: the results screen's replay; a crash: a revival. Then a touch.
        auto again = [&] {
            engine::Node* results = nullptr;
            engine::Node* offer = nullptr;
            for (int i = 0; i < 300 && !(results = sim.Panel("SettlementPanel")) && !(offer = sim.Panel("RevivalPanel")); ++i)
                sim.Tick();
            if (results) {
                // The results screen asks for the covers of the songs it offers; a player reading it
                // sees them arrive. Retrying at once would let them land in the next run's steps,
                // which are measured as the steady state.
                for (int i = 0; i < 20000 && lumo::DownloadManager::CoversInFlight() > 0; ++i) {
                    sim.Tick();
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                if (lumo::DownloadManager::CoversInFlight() > 0)
                    throw std::runtime_error("the results screen's covers did not arrive");
                sim.Click(results->Find("bottomArea/retryBtn"));
            }
            else if (offer) sim.Click(offer->Find("videoBtn"));
            for (int i = 0; i < 60; ++i) sim.Tick();
            start();
        };
        start();
        // Warm-up: one whole pass of the song, so pools and lists reach their working size (a
        // replay keeps them); what follows is the steady state of a replay. What the first pass
        // allocates while it goes on (a player's first play of the song) is reported apart, as
        // first_pass_allocs; the step that ends it opens the results screen.
        std::uint64_t firstPassAllocs = 0, firstPassSteps = 0;
        for (int i = 0; i < 20000 && gc.GameStartFlag; ++i) {
            sim.SteerWith(*bot);
            const std::uint64_t before = bench::ThreadAllocationCount();
            sim.Tick();
            if (!gc.GameStartFlag) break;
            firstPassAllocs += bench::ThreadAllocationCount() - before;
            ++firstPassSteps;
        }
        if (gc.GameStartFlag) state.SkipWithError("the warm-up pass did not reach the end of the song");
        again();
        // Besides the mean over every step, the steps in which the run goes on (not the step of a
        // crash or of the win) are counted apart: those are the steady state.
        std::uint64_t allocs = 0, runningAllocs = 0, runningSteps = 0;
        // Wall time of each running step, kept apart from the step that ends a run: that one
        // builds the results screen and saves the progress to disk (milliseconds on a busy disk).
        std::vector<float> runningMicros;
        runningMicros.reserve(static_cast<std::size_t>(state.max_iterations));
        for (auto _ : state) {
            if (!gc.GameStartFlag) {
                state.PauseTiming();
                again();
                state.ResumeTiming();
            }
            sim.SteerWith(*bot);
            // The fixed step is the main thread's: what download or cover-decoding threads
            // allocate while it runs is theirs, not the step's.
            const std::uint64_t before = bench::ThreadAllocationCount();
            const auto t0 = std::chrono::steady_clock::now();
            bench::BeginAllocationWindow();
            sim.Tick();
            bench::EndAllocationWindow(gc.GameStartFlag);
            const auto t1 = std::chrono::steady_clock::now();
            const std::uint64_t made = bench::ThreadAllocationCount() - before;
            allocs += made;
            if (gc.GameStartFlag) {
                ++runningSteps;
                runningAllocs += made;
                if (runningMicros.size() < runningMicros.capacity())
                    runningMicros.push_back(std::chrono::duration<float, std::micro>(t1 - t0).count());
            }
        }
        if (!runningMicros.empty()) {
            double sum = 0.0;
            for (float us : runningMicros) sum += us;
            state.counters["running_us"] = sum / static_cast<double>(runningMicros.size());
            auto mid = runningMicros.begin() + static_cast<std::ptrdiff_t>(runningMicros.size() / 2);
            std::nth_element(runningMicros.begin(), mid, runningMicros.end());
            state.counters["running_median_us"] = *mid;
        }
        state.counters["allocs_per_op"] = bench::PerStep(allocs, state.iterations());
        state.counters["allocs_running"] = bench::PerStep(runningAllocs, runningSteps);
        state.counters["first_pass_allocs"] = bench::PerStep(firstPassAllocs, firstPassSteps);
        // The step in which a run ends opens the results screen (or the revival offer), which is
        // built then: its allocations, per such step.
        state.counters["allocs_per_end_step"] =
            bench::PerStep(allocs - runningAllocs, static_cast<std::uint64_t>(state.iterations()) - runningSteps);
    }
    engine::PlayerPrefs::Close();
    engine::DataFolder::ClearOverride();
}
BENCHMARK(BM_DensestSongStep);

}  // namespace
