#include <stdexcept>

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
        start();
        for (int i = 0; i < 250; ++i) {  // warm-up: pools and lists reach their working size
            sim.SteerWith(*bot);
            sim.Tick();
        }
        std::uint64_t allocs = 0;
        for (auto _ : state) {
            if (!gc.GameStartFlag) {
                // The end of the road: the results screen's replay; a crash: a revival. Then a touch.
                state.PauseTiming();
                engine::Node* results = nullptr;
                engine::Node* offer = nullptr;
                for (int i = 0; i < 300 && !(results = sim.Panel("SettlementPanel")) && !(offer = sim.Panel("RevivalPanel")); ++i)
                    sim.Tick();
                if (results) sim.Click(results->Find("bottomArea/retryBtn"));
                else if (offer) sim.Click(offer->Find("videoBtn"));
                for (int i = 0; i < 60; ++i) sim.Tick();
                start();
                state.ResumeTiming();
            }
            sim.SteerWith(*bot);
            const std::uint64_t before = bench::AllocationCount();
            sim.Tick();
            allocs += bench::AllocationCount() - before;
        }
        state.counters["allocs_per_op"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    }
    engine::PlayerPrefs::Close();
    engine::DataFolder::ClearOverride();
}
BENCHMARK(BM_DensestSongStep);

}  // namespace
