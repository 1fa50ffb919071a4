#include "app/play.h"

#include "app/made_song.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <fstream>
#include <limits>
#include <string>
#include <memory>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "app/bots/bot.h"
#include "app/simulation.h"
#include "app/ui_script.h"
#include "app/process_stats.h"
#include "app/hud_look.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/input/desktop/sdl_input.h"
#include "engine/input/pointer_input.h"
#include "engine/render/desktop/gl_renderer.h"
#include "engine/render/desktop/window.h"
#include "engine/scene/engine.h"
#include "engine/scene/services.h"
#include "engine/ui/event_system.h"
#include "engine/ui/screen.h"
#include "music/music_manager.h"
#include "run/game_controller.h"
#include "shared/global_manager.h"
#include "run/register_components.h"
#include "shared/name_tables.h"
#include "panels/panel_manager.h"

namespace lumo::app {

namespace {

// Longest frame the loop hands the engine: a stall (a dragged window, a debugger) must not turn
// into a burst of fixed steps.
constexpr double kMaxFrameSeconds = 0.1;
// Real seconds past the screenshot's song time after which the run is taken as stuck.
constexpr double kScreenshotGrace = 30.0;
constexpr int kTapRetryFrames = 30;

void FitScreen(engine::Window& window, engine::GlRenderer& renderer, engine::input::SdlInput& input) {
    const glm::ivec2 d = window.drawableSize();
    renderer.SetViewport(d.x, d.y);
    engine::ui::EventSystem::Instance().SetScreenSize(glm::vec2(std::max(d.x, 1), std::max(d.y, 1)));
    input.SetScale(window.pixelsPerPoint());
}

// Puts the mixer back on the silent default when the window run ends.
struct AudioScope {
    AudioScope() { engine::AudioMixer::Instance().SetDevice(engine::OpenAudioOutput()); }
    ~AudioScope() { engine::AudioMixer::Instance().SetDevice(nullptr); }
};

}  // namespace

bool OpenSettingsOnBack() {
    if (!GameController::HasInstance()) return false;
    GameController& gc = GameController::Instance();
    if (!gc.GameStartFlag || gc.GameFinish) return false;
    gc.ShowSettingPanel();
    return true;
}

int RunPlay(const PlayOptions& options, std::ostream& out, PlayReport* report) {
    const glm::ivec2 size = engine::ParseWindowSize(options.size);
    if (options.bot && *options.bot != "perfect" && *options.bot != "lazy")
        throw std::invalid_argument("--bot must be perfect or lazy, not \"" + *options.bot + "\"");
    if (options.screenshot && !(options.screenshotAt >= 0.0))
        throw std::invalid_argument("--screenshot-at must be 0 or more seconds of song time");
    if (options.frames && *options.frames <= 0) throw std::invalid_argument("--frames must be 1 or more");
    if (options.screenshotPanel && !options.screenshot)
        throw std::invalid_argument("--screenshot-panel needs --screenshot");
    if (options.script && options.song) throw std::invalid_argument("give --script or --song, not both");
    std::shared_ptr<Bot> bot = options.bot ? std::shared_ptr<Bot>(MakeBot(*options.bot)) : nullptr;
    // A script is read whole before the window opens: one that cannot be read is bad input.
    std::optional<std::vector<ScriptStep>> steps;
    if (options.script) steps = ReadScript(*options.script);

    auto window = engine::Window::Open({.width = size.x, .height = size.y, .fullscreen = options.fullscreen,
                                          .gles = options.gles});
    spdlog::info("play: {}x{} window on {}, {}{}", size.x, size.y, window->videoDriver(), window->rendererName(),
                 window->vsync() ? ", vsync" : "");
    // The window's services (the mixer with its device) end with the run, after the game's.
    engine::Services services;
    AudioScope audio;
    const glm::ivec2 drawable = window->drawableSize();
    // The same start-up and loading as the headless game, on real time and in the window's pixels.
    // A player's game waits for its content for as long as it takes; a scripted run (a screenshot,
    // a frame count) gives up after a minute rather than hang.
    const bool scripted = options.screenshot || options.frames || options.script;
    Simulation sim({.timeout = scripted ? 60.0 : std::numeric_limits<double>::infinity(),
                    .onOffline =
                        [](bool offline) {
                            if (offline)
                                spdlog::warn("offline, the music table could not be fetched ({}); still trying",
                                             MusicManager::Instance().offlineReason());
                            else
                                spdlog::info("back online");
                        },
                    .engine = {.headless = false, .realClock = true},
                    .screen = glm::vec2(std::max(drawable.x, 1), std::max(drawable.y, 1))});
    engine::Engine& engine = sim.engine();
    engine::GlRenderer renderer(window->gles());
    renderer.SetUiStyle(HudLook());
    engine.SetRenderPass(&renderer);
    struct Detach {
        engine::Engine& engine;
        ~Detach() { engine.SetRenderPass(nullptr); }
    } detach{engine};
    engine::input::SdlInput input(engine);
    input.SetUnhandledBack([] { (void)OpenSettingsOnBack(); });
    FitScreen(*window, renderer, input);

    PlayReport result;
    result.gles = window->gles();
    long long drawCalls = 0, meshes = 0, particles = 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double cpuStart = ProcessCpuSeconds();
    const double threadStart = ThreadCpuSeconds();
    auto last = start;
    std::optional<Clock::time_point> loadedAt;   // a run came up
    std::optional<Clock::time_point> panelAt;    // the screenshot's screen opened
    std::optional<Clock::time_point> resultsAt;  // the results screen opened
    std::optional<std::string> pendingShot;      // a script's screenshot, taken once the frame is drawn
    std::string shotFailure;
    int code = 0;
    sim.SetFrameDriver([&] {
        const auto polled = input.Poll();
        if (polled.quit) return false;
        if (polled.resized) FitScreen(*window, renderer, input);

        const auto now = Clock::now();
        const double dt = std::clamp(std::chrono::duration<double>(now - last).count(), 0.0, kMaxFrameSeconds);
        last = now;
        engine.Tick(dt);
        ++result.frames;
        if (pendingShot) {
            try {
                renderer.ReadPixels("screenshot")->WritePng(*pendingShot);
            } catch (const std::exception& e) {
                shotFailure = e.what();
            }
            pendingShot.reset();
        }
        drawCalls += renderer.stats().drawCalls;
        meshes += renderer.stats().meshes;
        particles += renderer.stats().particles;

        if (options.screenshotPanel && PanelManager::HasInstance() && PanelManager::Instance().IsInitialized()) {
            if (!sim.Panel(*options.screenshotPanel)) panelAt.reset();
            else if (!panelAt) panelAt = now;
            if (!resultsAt && sim.Panel(PanelName::SettlementPanel)) resultsAt = now;
            if (panelAt && std::chrono::duration<double>(now - *panelAt).count() >= options.screenshotAt) {
                renderer.ReadPixels("screenshot")->WritePng(*options.screenshot);
                out << fmt::format("lumo: screenshot of {} written to {}\n", *options.screenshotPanel,
                                   *options.screenshot);
                result.screenshotWritten = true;
                return false;
            }
            if (!panelAt && resultsAt &&
                std::chrono::duration<double>(now - *resultsAt).count() > options.screenshotAt + kScreenshotGrace) {
                out << fmt::format("lumo: the run never showed {}\n", *options.screenshotPanel);
                code = 1;
                return false;
            }
        }
        if (GameController::HasInstance()) {
            if (!loadedAt) loadedAt = now;
            const GameController& gc = GameController::Instance();
            result.score = gc.Score;
            result.songSeconds = gc.MusicCurrentTime;
            if (options.screenshot && !options.screenshotPanel && gc.MusicCurrentTime >= options.screenshotAt) {
                renderer.ReadPixels("screenshot")->WritePng(*options.screenshot);
                out << fmt::format("lumo: screenshot at {:.2f} s of song time written to {}\n", gc.MusicCurrentTime,
                                   *options.screenshot);
                result.screenshotWritten = true;
                return false;
            }
        }
        window->Swap();
        if (options.screenshot && !loadedAt && !panelAt && !options.script &&
            std::chrono::duration<double>(now - start).count() > options.screenshotAt + 2.0 * kScreenshotGrace) {
            out << "lumo: no run came up to take the screenshot in (a later start goes to the home screen: give "
                   "--song or a --script)\n";
            code = 1;
            return false;
        }
        if (options.screenshot && !options.screenshotPanel && loadedAt &&
            std::chrono::duration<double>(now - *loadedAt).count() > options.screenshotAt + kScreenshotGrace) {
            out << fmt::format("lumo: the run never reached {:.2f} s of song time (at {:.2f} s)\n",
                               options.screenshotAt, result.songSeconds);
            code = 1;
            return false;
        }
        return !(options.frames && result.frames >= *options.frames);
    });

    try {
        if (steps) {
            ScriptRunner runner(sim, *options.script, out, /*window=*/true, [&](const std::string& file) {
                const std::filesystem::path path(file);
                if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
                pendingShot = file;
                shotFailure.clear();
                sim.Tick();  // drawn, read and written in that frame
                if (!shotFailure.empty()) throw std::runtime_error("screenshot " + file + ": " + shotFailure);
                out << "       screenshot written to " << file << "\n";
            });
            code = runner.Run(*steps);
            if (const auto at = sim.homeInteractiveSeconds())
                out << fmt::format("lumo: home tab interactive {:.3f} s after the process started\n", *at);
        } else if (options.song || options.audio) {
            // A chart made from the audio lives as long as the run.
            std::optional<MadeSongChart> made;
            if (options.audio) made.emplace(*options.audio, options.style);
            sim.StartUp();
            const std::string song =
                made ? sim.AddChartSong(made->chart().string(), std::filesystem::path(*options.audio), made->title())
                     : *options.song;
            out << fmt::format("lumo: playing \"{}\"{}\n", song, bot ? " with the " + *options.bot + " bot" : "")
                << std::flush;
            GameController& gc = sim.LoadSong(song);
            loadedAt = Clock::now();
            result.song = song;
            if (bot) {
                sim.Play(*bot, options.screenshotPanel ? ReviveChoice::Never : ReviveChoice::Diamonds);
            } else if (options.screenshot || options.frames) {
                // Nobody at the mouse: a tap starts the run. One that lands while the loading screen
                // is still leaving is taken by it, so tap again after a moment.
                while (!sim.stopped() && !gc.GameStartFlag) {
                    sim.Tap();
                    for (int i = 0; i < kTapRetryFrames && !sim.stopped() && !gc.GameStartFlag; ++i) sim.Tick();
                }
            }
        } else {
            // As a player launches it. A bot plays the runs that come up; nobody at the mouse (a
            // screenshot or a frame limit) still starts each with a tap.
            if (bot) sim.SetAutopilot(bot);
            else if (options.screenshot || options.frames) sim.SetAutopilot(std::shared_ptr<Bot>(MakeBot("none")));
        }
        // The player goes on through the screens (or looks at the results) until the window closes.
        while (!sim.stopped() && !steps) sim.Tick();
    } catch (const std::runtime_error& e) {
        // The window closed (or a frame limit ran out) before the song had loaded.
        if (!sim.stopped()) throw;
        spdlog::info("play: {}", e.what());
    }
    if (GameController::HasInstance()) result.song = GlobalManager::Instance().GameMusicId;

    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    result.mainThreadCpuSeconds = ThreadCpuSeconds() - threadStart;
    result.drawCallsPerFrame = result.frames ? static_cast<double>(drawCalls) / result.frames : 0.0;
    if (result.frames > 0 && result.seconds > 0.0)
        out << fmt::format("lumo: {} frames in {:.2f} s: {:.1f} frames per second, CPU per frame {:.2f} ms on the "
                           "main thread ({:.2f} ms with the GL driver's threads), {:.1f} draw calls per frame "
                           "({:.0f} meshes, {:.0f} particles), peak memory {:.0f} MB; song time {:.2f} s, score {}\n",
                           result.frames, result.seconds, result.frames / result.seconds,
                           result.mainThreadCpuSeconds * 1000.0 / result.frames,
                           result.cpuSeconds * 1000.0 / result.frames, result.drawCallsPerFrame,
                           static_cast<double>(meshes) / result.frames, static_cast<double>(particles) / result.frames,
                           PeakResidentMb(), result.songSeconds, result.score);
    if (report) *report = result;
    return code;
}

}  // namespace lumo::app
