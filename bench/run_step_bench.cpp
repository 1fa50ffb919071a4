#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "alloc_counter.h"
#include "chart/chart_loader.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_catalog.h"
#include "engine/assets/scene_loader.h"
#include "engine/input/pointer_input.h"
#include "engine/physics/physics_world.h"
#include "engine/random/random.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/temp_folder.h"
#include "engine/scene/engine.h"
#include "engine/scene/services.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "player/player.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
#include "progress/role_manager.h"
#include "run/game_controller.h"
#include "shared/global_manager.h"
#include "shared/name_tables.h"
#include "run/register_components.h"
#include "panels/fab_manager.h"
#include "tiles/tempo_ctr.h"
#include "shared/repeated_chart.h"

namespace {

constexpr double kStep = engine::Time::kFixedStep;

template <class T>
void Await(engine::Engine& engine, engine::Task<T> task) {
    while (!task.done()) engine.Tick(kStep);
    task.Get();
}

// The game scene on the densest bundled chart, set up as start-up would, its run started by a touch.
// Each frame is exactly one fixed step, so one Tick is one step of every controller of the run:
// the clock, the runner and camera, tiles, scenery, switches, barriers, physics and the HUD.
struct Run {
    storage_test::TempFolder data;
    engine::Engine engine;
    // The run's services end with it, after its scenes (see ~Run) and before the engine object.
    engine::Services services;
    lumo::GameController* gc = nullptr;
    int steps = 0;

    // The densest bundled chart unless another chart's text is given.
    explicit Run(const std::string& chartText = {}) {
        spdlog::set_level(spdlog::level::warn);
        engine::Random::Seed(7);
        engine::DataFolder::SetOverride(data.path());
        lumo::RegisterGameComponents();
        engine::ui::EventSystem::Instance().SetScreenSize({1080, 1920});
        engine::input::PointerInput::Instance().Install(engine);
        engine::PhysicsWorld::Instance().Build();
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
        lumo::DataManager::Instance().Init();
        Await(engine, lumo::FabManager::Instance().LoadFabFolderByLabel(std::string(lumo::FolderLabel::GameFab)));
        Await(engine, lumo::FabManager::Instance().LoadFabFolderByLabel(std::string(lumo::FolderLabel::TempoFab)));
        Await(engine, lumo::RoleManager::Instance().Initialize());
        engine::Node* startUp = engine::Node::Create("DiamondManager");
        startUp->AddComponent<lumo::DiamondManager>();
        engine::DontDestroyOnLoad(startUp);
        // The densest bundled chart: the most tiles, road events and scenery changes per second.
        const std::string chart =
            (engine::AssetCatalog::DefaultRoot().parent_path() / "content/Game/Dovrelin/Chart/demo06.json").string();
        std::string text = chartText;
        if (text.empty()) {
            std::ifstream in(chart, std::ios::binary);
            if (!in) throw std::runtime_error("cannot read " + chart);
            std::ostringstream read;
            read << in.rdbuf();
            text = read.str();
        }
        auto& global = lumo::GlobalManager::Instance();
        global.GameMusicId = "demo06";
        global.MusicJson = lumo::LoadChartText(text, chart);
        engine::LoadScene(std::string(lumo::Scene::Game));
        engine.Tick(kStep);
        gc = &lumo::GameController::Instance();
        Touch();
    }
    ~Run() {
        lumo::GlobalManager::Instance().IsGaming = false;
        engine.Stop();
        engine::DataFolder::ClearOverride();
    }

    // Waits for touch to be allowed, then touches until the run is going.
    void Touch() {
        auto& input = engine::input::PointerInput::Instance();
        for (int i = 0; i < 500 && !gc->GameStartFlag; ++i) {
            if (gc->allowTouch()) {
                input.QueuePress(0, {540, 960});
                input.QueueRelease(0, {540, 960});
            }
            engine.Tick(kStep);
        }
        if (!gc->GameStartFlag) throw std::runtime_error("the benchmark run did not start");
    }

    // After a win a replay, after a crash the fall and a revival; then a touch goes on.
    void KeepGoing() {
        if (gc->GameFinish) {
            gc->GameRePlay();
        } else {
            for (int i = 0; i < 100; ++i) engine.Tick(kStep);
            gc->GameRevival();
        }
        Touch();
    }

    // Weaving: the runner sweeps across the lanes, meeting some tiles and missing many (a missed
    // tile stays out of its pool until the next replay). Following: it moves into the lane of the
    // next tile as a good player does, so met tiles go back to their pools.
    bool follow = false;
    std::size_t nextTile = 0;
    float lastClock = 0.0f;

    void Steer() {
        auto* player = gc->PlayerPlayer.get();
        if (!player) return;
        if (!follow) {
            if (++steps % 25 == 0) player->TouchMove((steps / 25) % 2 ? 4.0f : -4.0f);
            return;
        }
        auto* tiles = gc->GetComponent<lumo::TempoCtr>();
        if (!tiles || !tiles->TempoPointList) return;
        const lumo::MusicPointList& list = *tiles->TempoPointList;
        const float clock = gc->MusicCurrentTime;
        if (clock < lastClock || nextTile > list.size()) nextTile = 0;  // a replay or a revival
        lastClock = clock;
        while (nextTile < list.size() && list[nextTile].endTime < clock - 0.05f) ++nextTile;
        if (nextTile < list.size())
            player->TouchMove(tiles->GetLocalPosX(static_cast<int>(nextTile)) - player->TargetPosX);
    }
};

// Arg 0: the runner weaves; 1: it follows the tiles.
void BM_RunStep(benchmark::State& state) {
    Run run;
    run.follow = state.range(0) == 1;
    // Warm-up: two whole passes of the song (the first and a replay), so pools, lists and the
    // scenery made on the way reach their working size (a replay keeps them; the weaving runner's
    // crashes and revivals fall differently in each pass); what follows is the steady state of a
    // replay.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0) run.KeepGoing();
        for (int i = 0; i < 20000 && !run.gc->GameFinish; ++i) {
            if (!run.gc->GameStartFlag) run.KeepGoing();
            run.Steer();
            run.engine.Tick(kStep);
        }
        if (!run.gc->GameFinish) state.SkipWithError("the warm-up pass did not reach the end of the song");
    }
    // Besides the mean over every step, the steps in which the run goes on (not the step of a
    // crash, of the win or of a restart) are counted apart: those are the steady state.
    std::uint64_t allocs = 0, runningAllocs = 0, runningSteps = 0, allocatingSteps = 0;
    for (auto _ : state) {
        if (!run.gc->GameStartFlag) {
            state.PauseTiming();
            run.KeepGoing();
            state.ResumeTiming();
        }
        run.Steer();
        const bool wasRunning = run.gc->GameStartFlag;
        // The fixed step is the main thread's; worker threads are not counted.
        const std::uint64_t before = bench::ThreadAllocationCount();
        bench::BeginAllocationWindow();
        run.engine.Tick(kStep);
        bench::EndAllocationWindow(wasRunning && run.gc->GameStartFlag);
        const std::uint64_t made = bench::ThreadAllocationCount() - before;
        allocs += made;
        allocatingSteps += made > 0;
        if (wasRunning && run.gc->GameStartFlag) {
            ++runningSteps;
            runningAllocs += made;
        }
    }
    state.counters["allocs_per_op"] = bench::PerStep(allocs, state.iterations());
    state.counters["allocs_running"] = bench::PerStep(runningAllocs, runningSteps);
    state.counters["allocating_share"] = bench::PerStep(allocatingSteps, state.iterations());
}
BENCHMARK(BM_RunStep)->ArgName("follow")->Arg(0)->Arg(1);

lumo::test::RepeatedChart Demo06Copies(int copies) {
    return lumo::test::RepeatChart(
        lumo::test::BundledChart(engine::AssetCatalog::DefaultRoot().parent_path(), "demo06"), copies);
}

// One step of the run on the densest bundled chart repeated end to end (argument: copies), taken
// in the last copy, so every length is measured on the same stretch of the song: a cost that
// grows with the chart shows as a rise from one length to the next. The runner follows the tiles.
// Besides the time: the live components (the most seen while measuring), the longest step and the
// allocations per step.
void BM_ChartLengthStep(benchmark::State& state) {
    const lumo::test::RepeatedChart chart = Demo06Copies(static_cast<int>(state.range(0)));
    Run run(chart.text);
    run.follow = true;
    const float from = chart.period * static_cast<float>(chart.copies - 1);
    auto playUntil = [&](float clock) {
        while (run.gc->MusicCurrentTime < clock && !run.gc->GameFinish) {
            if (!run.gc->GameStartFlag) run.KeepGoing();
            run.Steer();
            run.engine.Tick(kStep);
        }
    };
    // Measured from 20 s into the copy: by then the pools of the one copy of the shortest chart
    // have their working size too (a replay would not do: it makes no scenery).
    playUntil(from + 20.0f);
    if (run.gc->GameFinish) state.SkipWithError("the run ended before its last copy");
    std::size_t live = 0;
    double longest = 0.0;
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        if (!run.gc->GameStartFlag) {
            state.PauseTiming();
            run.KeepGoing();
            state.ResumeTiming();
        }
        run.Steer();
        const std::uint64_t before = bench::AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        run.engine.Tick(kStep);
        longest = std::max(longest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        allocs += bench::AllocationCount() - before;
        live = std::max(live, engine::Engine::Instance().runningComponentCount());
    }
    state.counters["song_s"] = chart.songSeconds;
    state.counters["live_components"] = static_cast<double>(live);
    state.counters["longest_step_us"] = longest;
    state.counters["allocs_per_op"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
// 4000 steps: 80 s of the last copy's 109 s, from its 20th second.
BENCHMARK(BM_ChartLengthStep)->ArgName("copies")->Arg(1)->Arg(10)->Arg(30)->Iterations(4000)->Unit(benchmark::kMicrosecond);

// A run of three hours, the longest a chart may last (the densest bundled chart 99 times), played
// to its end: the time per step over the whole run, the most live components seen and the peak
// resident memory. It gives up after ten minutes of wall time.
void BM_ThreeHourRun(benchmark::State& state) {
    const lumo::test::RepeatedChart chart = Demo06Copies(99);
    for (auto _ : state) {
        Run run(chart.text);
        run.follow = true;
        const auto start = std::chrono::steady_clock::now();
        const auto limit = start + std::chrono::minutes(10);
        std::size_t live = 0;
        std::uint64_t steps = 0;
        while (!run.gc->GameFinish && std::chrono::steady_clock::now() < limit) {
            if (!run.gc->GameStartFlag) run.KeepGoing();
            run.Steer();
            run.engine.Tick(kStep);
            ++steps;
            live = std::max(live, engine::Engine::Instance().runningComponentCount());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["song_s"] = chart.songSeconds;
        state.counters["clock_s"] = run.gc->MusicCurrentTime;
        state.counters["step_us"] = steps ? seconds * 1e6 / static_cast<double>(steps) : 0.0;
        state.counters["live_components"] = static_cast<double>(live);
        // The process's peak: run this benchmark alone (--benchmark_filter) for the run's own.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        if (!run.gc->GameFinish) state.SkipWithError("the run did not reach its end within ten minutes");
    }
}
BENCHMARK(BM_ThreeHourRun)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
