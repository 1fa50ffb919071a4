#include "app/demo.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/assets/asset.h"
#include "engine/assets/asset_catalog.h"
#include "engine/assets/scene_loader.h"
#include "engine/input/pointer_input.h"
#include "engine/time/engine.h"
#include "engine/ui/event_system.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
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
}  // namespace

void OpenDemoRun(engine::Engine& engine, double frameSeconds) {
    DataManager::Instance().Init();
    Await(engine, FabManager::Instance().LoadFabFolderByLabel(std::string(FolderLabel::GameFab)));
    Await(engine, FabManager::Instance().LoadFabFolderByLabel(std::string(FolderLabel::TempoFab)));
    engine::Node* startUp = engine::Node::Create("DiamondManager");
    startUp->AddComponent<DiamondManager>();
    engine::DontDestroyOnLoad(startUp);
    auto chartText = engine::LoadAssetNow<engine::TextAsset>(kDemoChart);
    auto& global = GlobalManager::Instance();
    global.GameMusicId = "demo";
    global.MusicJson = std::make_shared<MusicJson>(ParseMusicJson(chartText->text(), kDemoChart));

    engine::LoadScene(std::string(Scene::Game));
    engine.Tick(frameSeconds);
}

int RunHeadlessDemo(std::ostream& out, const DemoOptions& options) {
    RegisterGameComponents();
    engine::Engine engine;
    engine::ui::EventSystem::Get().SetScreenSize(kScreen);
    engine::input::PointerInput::Get().Install(engine);
    OpenDemoRun(engine, options.frameSeconds);
    auto& global = GlobalManager::Instance();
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
    while (gc.MusicCurrentTime < gc.MusicDurationTime && frames < maxFrames) {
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
    out << fmt::format("lumo: {} after {} frames: clock {:.2f} s, score {}, combo {}\n",
                       finished ? "reached the end of the road" : "stopped", frames, gc.MusicCurrentTime,
                       gc.Score, gc.comboNum());
    GlobalManager::Instance().IsGaming = false;
    return finished ? 0 : 1;
}

}  // namespace lumo::app
