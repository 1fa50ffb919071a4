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

    Run() {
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
        std::ifstream in(chart, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + chart);
        std::ostringstream text;
        text << in.rdbuf();
        auto& global = lumo::GlobalManager::Instance();
        global.GameMusicId = "demo06";
        global.MusicJson = lumo::LoadChartText(text.str(), chart);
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
    // Warm-up: one whole pass of the song, so pools, lists and the scenery made on the way reach
    // their working size (a replay keeps them); what follows is the steady state of a replay.
    for (int i = 0; i < 20000 && !run.gc->GameFinish; ++i) {
        if (!run.gc->GameStartFlag) run.KeepGoing();
        run.Steer();
        run.engine.Tick(kStep);
    }
    if (!run.gc->GameFinish) state.SkipWithError("the warm-up pass did not reach the end of the song");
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
        const std::uint64_t before = bench::AllocationCount();
        bench::BeginAllocationWindow();
        run.engine.Tick(kStep);
        bench::EndAllocationWindow();
        const std::uint64_t made = bench::AllocationCount() - before;
        allocs += made;
        allocatingSteps += made > 0;
        if (wasRunning && run.gc->GameStartFlag) {
            ++runningSteps;
            runningAllocs += made;
        }
    }
    const auto perStep = [](std::uint64_t n, std::uint64_t steps) {
        return steps ? static_cast<double>(n) / static_cast<double>(steps) : 0.0;
    };
    state.counters["allocs_per_op"] = perStep(allocs, state.iterations());
    state.counters["allocs_running"] = perStep(runningAllocs, runningSteps);
    state.counters["allocating_share"] = perStep(allocatingSteps, state.iterations());
}
BENCHMARK(BM_RunStep)->ArgName("follow")->Arg(0)->Arg(1);

}  // namespace
