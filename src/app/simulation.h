#pragma once

#include <filesystem>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "app/bots/bot.h"
#include "engine/scene/engine.h"
#include "engine/scene/services.h"

namespace engine {
class Node;
}  // namespace engine
namespace engine::ui {
enum class EditKey;
}

namespace lumo {
class GameController;
class LoadPanel;
}

namespace lumo::app {

// Input the run cannot be made from (an unknown song, a chart or audio file that cannot be used).
// The message names what is wrong.
class SimulationInputError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

enum class ReviveChoice { Diamonds, Video, Never };
// "diamonds", "video" or "never"; throws SimulationInputError otherwise.
ReviveChoice ParseReviveChoice(std::string_view name);

struct RunResult {
    std::string song;
    int score = 0;
    int allScore = 0;
    int stars = 0;
    int diamondsWon = 0;
    int maxCombo = 0;
    int tilesMet = 0;
    int tilesMissed = 0;
    int crashes = 0;
    int revivals = 0;
    bool finished = false;
    double songSeconds = 0.0;
    double wallSeconds = 0.0;
    nlohmann::json progress;  // the song's stored progress record after the run

    nlohmann::json ToJson() const;
};

// The whole game headless, as a player meets it: start-up with its loaders, a song's loading
// screen, the game scene, and a run played through the pointer input (the touch area for the
// run, the interface event system for the screens' buttons) on the engine's virtual clock.
class Simulation {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    struct Options {
        double frameSeconds = kFrameSeconds;
        bool realtime = false;  // pace frames to the wall clock
        double timeout = 30.0;  // seconds of waiting for a load before giving up
        // Told once when the content server stops answering, and once when it answers again (the
        // game shows the player it is offline and still trying).
        std::function<void(bool offline)> onOffline{};
        engine::EngineOptions engine{};
        glm::vec2 screen{1080.0f, 1920.0f};  // pixels the pointer input works in
        // A desktop native side to run the SDK's Dalvo channel over (docs/native-bridge.md): the
        // program and its arguments, started as a child process. Empty: no native side.
        std::vector<std::string> nativeSide = NativeSideCommand();
    };
    // What --native-side gave (split at white space), for every game made from now on.
    static void SetNativeSideCommand(std::vector<std::string> argv);
    static std::vector<std::string> NativeSideCommand();
    // Runs one frame in place of the virtual clock's tick (a window's own loop: events, real
    // time, drawing); answers false when the run is to stop (the window closed, a frame limit).
    using FrameDriver = std::function<bool()>;

    explicit Simulation(Options options);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // The first scene is open from construction on: its start-up (profile, ads, panel manager) has
    // run and its loading screen starts the five loaders at the first frame. Ticking on from there
    // is the game as a player launches it: the first launch goes into a run, later ones home.
    //
    // StartUp is the tools' start-up instead: it waits for the loaders and the full bar and then
    // stays where it is (no first-launch run, no home scene; firstGame is left as it is), for the
    // tool to load the song it was given. Throws std::runtime_error with the loaders' complaints
    // when they do not all finish.
    void StartUp();
    // The start-up loading screen while it stands (until start-up hides it).
    LoadPanel* loadPanel() const;
    // A chart file (or address) as a free song named after the file, audio from `audio` or silence
    // as long as the chart. Returns its song identifier. Throws SimulationInputError naming the
    // file, FetchError when an address does not answer within the timeout.
    // `title` names the song in the game; the identifier without one.
    std::string AddChartSong(const std::string& chart, const std::optional<std::filesystem::path>& audio,
                             const std::optional<std::string>& title = std::nullopt);
    // The first unlocked song of the catalogue, in table order.
    std::string FirstUnlockedSong() const;
    // Starts the run's loading as a song's start button does and waits for the game scene to be
    // ready for its first touch. A song the catalogue does not hold, or one whose loading fails
    // (chart refused, audio missing), throws SimulationInputError with the reason.
    GameController& LoadSong(const std::string& musicId);

    using FrameBack = std::function<void(const GameController&)>;
    // Plays the loaded run to its results screen, answering every revival offer with `revive`
    // (without the diamonds to pay, a diamond revival lets the countdown run out). `onFrame` runs
    // after every frame (progress).
    RunResult Play(Bot& bot, ReviveChoice revive, const FrameBack& onFrame = {});
    // The same with an answer per offer: `revive(n)` for the n-th offer of this run, from 0.
    RunResult Play(Bot& bot, const std::function<ReviveChoice(int offer)>& revive, const FrameBack& onFrame = {});

    // While the run is going: the bot's steering for this frame, as pointer moves.
    void SteerWith(Bot& bot);
    // One frame, and the touches and clicks a player makes.
    void Tick();
    // The same with a frame `seconds` long on the virtual clock; a window's frame, or a paced one,
    // is as long as it always is.
    void TickFor(double seconds);
    void SetFrameDriver(FrameDriver driver) { frameDriver_ = std::move(driver); }
    // Told after every frame Tick runs, however it came (a wait, a tap, a drag's moves).
    void SetFrameWatcher(std::function<void()> watcher) { frameWatcher_ = std::move(watcher); }
    // The frame driver asked to stop, or a stop signal came (StopSignals); Play and the loads
    // return (loads throw) at the next frame.
    bool stopped() const { return stopped_; }
    void Tap();
    // Presses and releases on the centre of a button's element, through the event system.
    // Throws std::runtime_error when the node is missing or the press hits something else.
    void Click(engine::Node* button);
    // A press and release at a point of the screen (pixels, y down), as a finger taps, and a frame.
    void TapAt(glm::vec2 at);
    // A press at `from`, moved by `by` pixels over `seconds` (a move each frame), then released.
    void DragFrom(glm::vec2 from, glm::vec2 by, double seconds);
    // Text typed into the focused field, as the platform's text input delivers it, and a frame.
    void TypeText(const std::string& utf8);
    // An edit key (engine::ui::EditKey) for the focused field, and a frame.
    void PressEditKey(engine::ui::EditKey key);
    // The back key (Escape), as the window delivers it: to the newest listener, else during a run
    // it opens the settings screen. Then a frame.
    void PressBack();
    // Who plays the runs that come up from now on, as a player would: a tap to start (and to go
    // on after a revival, if the bot does), then its steering each frame. Screens over a run are
    // left alone. Null: nobody touches a run.
    void SetAutopilot(std::shared_ptr<Bot> bot);
    // Why start-up stopped short; empty while it has not.
    std::string startUpFailure() const;
    // Seconds from the start of the process to the first frame on which the home tab took input;
    // none before.
    std::optional<double> homeInteractiveSeconds() const { return homeInteractiveAt_; }
    // The open panel of that name, if it is shown.
    engine::Node* Panel(std::string_view name) const;
    GameController& game() const;
    engine::Engine& engine() { return *engine_; }

private:
    void WaitFor(const std::function<bool()>& ready, const std::string& what);
    void Autopilot();
    // Sleeps until the next frame is due on the wall clock.
    void PaceFrame();
    void WatchHomeTab();
    void Steer(float aim, float current);
    void ReleaseSteering();

    Options options_;
    std::unique_ptr<engine::Engine> engine_;
    // Owns every service made while this run of the game stands; declared after the engine, so it
    // ends them before the engine object goes.
    engine::Services services_;
    bool steering_ = false;
    float pointerX_ = 0.0f;
    std::string loadFailure_;
    FrameDriver frameDriver_;
    std::function<void()> frameWatcher_;
    // Paced runs: frames are due at fixed points from the first one on (a sleep timed from each
    // frame's start would add the frame's own work every time and fall behind the wall).
    std::optional<std::chrono::steady_clock::time_point> pacedFrom_;
    std::int64_t pacedFrames_ = 0;
    double pacedRestarts_ = 0.0;  // seconds given up after falling far behind
    bool stopped_ = false;
    bool offlineTold_ = false;  // what onOffline last heard
    std::shared_ptr<Bot> autopilot_;
    const GameController* autopilotRun_ = nullptr;  // the run the autopilot started
    double nextAutopilotTap_ = 0.0;
    std::optional<double> homeInteractiveAt_;
};

}  // namespace lumo::app
