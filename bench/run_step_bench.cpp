#include <memory>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "alloc_counter.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_catalog.h"
#include "engine/assets/scene_loader.h"
#include "engine/input/pointer_input.h"
#include "engine/physics/physics_world.h"
#include "engine/random/random.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/temp_folder.h"
#include "engine/time/engine.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "player/player.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
#include "progress/role_manager.h"
#include "run/game_controller.h"
#include "run/global_manager.h"
#include "run/name_tables.h"
#include "run/register_components.h"
#include "screens/fab_manager.h"

namespace {

constexpr double kStep = engine::Time::kFixedStep;

template <class T>
void Await(engine::Engine& engine, engine::Task<T> task) {
    while (!task.done()) engine.Tick(kStep);
    task.Get();
}

// The game scene on the bundled demo chart, set up as start-up would, its run started by a touch.
// Each frame is exactly one fixed step, so one Tick is one step of every controller of the run:
// the clock, the runner and camera, tiles, scenery, switches, barriers, physics and the HUD.
struct Run {
    storage_test::TempFolder data;
    engine::Engine engine;
    lumo::GameController* gc = nullptr;
    int steps = 0;

    Run() {
        spdlog::set_level(spdlog::level::warn);
        engine::Random::Seed(7);
        engine::DataFolder::SetOverride(data.path());
        lumo::RegisterGameComponents();
        engine::ui::EventSystem::Get().SetScreenSize({1080, 1920});
        engine::input::PointerInput::Get().Install(engine);
        engine::PhysicsWorld::Install(engine);
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
        lumo::DataManager::Instance().Init();
        Await(engine, lumo::FabManager::Instance().LoadFabFolderByLabel(std::string(lumo::FolderLabel::GameFab)));
        Await(engine, lumo::FabManager::Instance().LoadFabFolderByLabel(std::string(lumo::FolderLabel::TempoFab)));
        Await(engine, lumo::RoleManager::Instance().Initialize());
        engine::Node* startUp = engine::Node::Create("DiamondManager");
        startUp->AddComponent<lumo::DiamondManager>();
        engine::DontDestroyOnLoad(startUp);
        const char* chart = "Assets/GameData/Demo/demo_chart.json";
        auto& global = lumo::GlobalManager::Instance();
        global.GameMusicId = "demo";
        global.MusicJson = std::make_shared<lumo::MusicJson>(
            lumo::ParseMusicJson(engine::LoadAssetNow<engine::TextAsset>(chart)->text(), chart));
        engine::LoadScene(std::string(lumo::Scene::Game));
        engine.Tick(kStep);
        gc = &lumo::GameController::Instance();
        Touch();
    }
    ~Run() {
        lumo::GlobalManager::Instance().IsGaming = false;
        engine::DataFolder::ClearOverride();
    }

    // Waits for touch to be allowed, then touches until the run is going.
    void Touch() {
        auto& input = engine::input::PointerInput::Get();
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

    // The runner weaves across the lanes as a player would.
    void Steer() {
        if (++steps % 25 == 0)
            if (auto* player = gc->PlayerPlayer.get()) player->TouchMove((steps / 25) % 2 ? 4.0f : -4.0f);
    }
};

void BM_RunStep(benchmark::State& state) {
    Run run;
    for (int i = 0; i < 250; ++i) {  // warm-up: pools and lists reach their working size
        if (!run.gc->GameStartFlag) run.KeepGoing();
        run.Steer();
        run.engine.Tick(kStep);
    }
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        if (!run.gc->GameStartFlag) {
            state.PauseTiming();
            run.KeepGoing();
            state.ResumeTiming();
        }
        run.Steer();
        const std::uint64_t before = bench::AllocationCount();
        run.engine.Tick(kStep);
        allocs += bench::AllocationCount() - before;
    }
    state.counters["allocs_per_op"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RunStep);

}  // namespace
