#include "app/demo.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/assets/asset.h"
#include "engine/assets/asset_catalog.h"
#include "engine/assets/scene_loader.h"
#include "engine/input/pointer_input.h"
#include "engine/physics/physics_world.h"
#include "engine/time/engine.h"
#include "engine/ui/event_system.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
#include "progress/role_manager.h"
#include "run/game_controller.h"
#include "run/global_manager.h"
#include "run/name_tables.h"
#include "run/register_components.h"
#include "screens/fab_manager.h"
#include "track/road_ctr.h"

namespace lumo::app {

namespace {
constexpr const char* kDemoChart = "Assets/GameData/Demo/demo_chart.json";
constexpr glm::vec2 kScreen{1080, 1920};

template <class T>
T Await(engine::Engine& engine, engine::Task<T> task) {
    while (!task.done()) engine.Tick(1.0 / 60.0);
    return std::move(task.Get());
}
void Await(engine::Engine& engine, engine::Task<void> task) {
    while (!task.done()) engine.Tick(1.0 / 60.0);
    task.Get();
}
}  // namespace

int RunHeadlessDemo(std::ostream& out, const DemoOptions& options) {
    RegisterGameComponents();
    engine::Engine engine;
    engine::ui::EventSystem::Get().SetScreenSize(kScreen);
    engine::input::PointerInput::Get().Install(engine);
    // The runner meets tiles and barriers through trigger contacts.
    engine::PhysicsWorld::Install(engine);

    // What start-up does before a run: the profile, the templates, the diamond counter, the chart.
    DataManager::Instance().Init();
    Await(engine, FabManager::Instance().LoadFabFolderByLabel(std::string(FolderLabel::GameFab)));
    Await(engine, FabManager::Instance().LoadFabFolderByLabel(std::string(FolderLabel::TempoFab)));
    Await(engine, RoleManager::Instance().Initialize());
    engine::Node* startUp = engine::Node::Create("DiamondManager");
    startUp->AddComponent<DiamondManager>();
    engine::DontDestroyOnLoad(startUp);
    auto chartText = engine::LoadAssetNow<engine::TextAsset>(kDemoChart);
    auto& global = GlobalManager::Instance();
    global.GameMusicId = "demo";
    global.MusicJson = std::make_shared<MusicJson>(ParseMusicJson(chartText->text(), kDemoChart));

    engine::LoadScene(std::string(Scene::Game));
    engine.Tick(options.frameSeconds);
    auto& gc = GameController::Instance();
    out << fmt::format("lumo: headless demo, song \"{}\", {} road events, {:.1f} s\n", global.GameMusicId,
                       gc.RoadPointList->size(), gc.MusicDurationTime);

    // Touch is allowed once the road is ready, a few fixed steps after the scene came up.
    for (int wait = 0; !gc.allowTouch() && wait < 60; ++wait) engine.Tick(options.frameSeconds);
    if (!gc.allowTouch()) {
        // A chart the road cannot be built from says why, rather than waiting for a touch forever.
        if (const RoadCtr* road = gc.RoadCtr.get(); road && !road->buildError().empty())
            throw std::invalid_argument(road->buildError());
        throw std::runtime_error("the demo run did not finish setting up");
    }

    // The first touch starts the music; the bot then weaves across the lanes with short drags.
    auto& input = engine::input::PointerInput::Get();
    const glm::vec2 centre = kScreen * 0.5f;
    input.QueuePress(0, centre);
    input.QueueRelease(0, centre);
    engine.Tick(options.frameSeconds);

    int frames = 0;
    int nextReport = 5;
    const int maxFrames = static_cast<int>(options.maxSongSeconds / options.frameSeconds);
    bool pressed = false;
    int stoppedFrames = 0;
    int revivals = 0;
    const int fallFrames = static_cast<int>(2.0 / options.frameSeconds);  // the fall and a little more
    while (gc.MusicCurrentTime < gc.MusicDurationTime && frames < maxFrames) {
        // A barrier stopped the run: the bot takes the revival and touches to go on.
        if (!gc.GameStartFlag && !gc.GameFinish) {
            if (++stoppedFrames > fallFrames) {
                if (pressed) input.QueueRelease(0, centre);
                pressed = false;
                gc.GameRevival();
                input.QueuePress(0, centre);
                input.QueueRelease(0, centre);
                ++revivals;
                stoppedFrames = 0;
            }
        } else {
            stoppedFrames = 0;
        }
        if (frames % 30 == 0) {
            float side = std::sin(static_cast<float>(frames) * 0.05f) * 200.0f;
            if (!pressed) input.QueuePress(0, centre);
            input.QueueMove(0, centre + glm::vec2(side, 0));
            pressed = true;
        }
        engine.Tick(options.frameSeconds);
        ++frames;
        if (gc.MusicCurrentTime >= static_cast<float>(nextReport)) {
            out << fmt::format("  {:5.1f} s / {:.1f} s\n", gc.MusicCurrentTime, gc.MusicDurationTime);
            nextReport += 5;
        }
    }
    if (pressed) input.QueueRelease(0, centre);
    engine.Tick(options.frameSeconds);

    const bool finished = gc.MusicCurrentTime >= gc.MusicDurationTime;
    out << fmt::format("lumo: {} after {} frames: clock {:.2f} s, score {} of {}, combo {}, revivals {}\n",
                       finished ? "reached the end of the road" : "stopped", frames, gc.MusicCurrentTime,
                       gc.Score, gc.AllScore, gc.comboNum(), revivals);
    GlobalManager::Instance().IsGaming = false;
    return finished ? 0 : 1;
}

}  // namespace lumo::app
