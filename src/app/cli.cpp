#include "app/cli.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "app/demo.h"
#include "app/play.h"
#include "app/chart_report.h"
#include "app/profile_command.h"
#include "engine/log/log.h"
#include "engine/render/desktop/window.h"
#include "engine/random/random.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "run/game_config.h"
#include "run/music_json.h"

namespace lumo::app {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

void ApplyOptions(const AppOptions& options) {
    if (options.dataDir) {
        // Only names the folder; nothing is made or opened until a command uses the store. A store
        // opened earlier in this process is closed so that its next use follows the new folder.
        engine::DataFolder::SetOverride(*options.dataDir);
        engine::PlayerPrefs::Close();
    }
    if (options.contentUrl) GameConfig::SetHeader(*options.contentUrl);
    engine::log::Init({.level = engine::log::ParseLevel(options.logLevel)});
    if (options.seed) engine::Random::Seed(*options.seed);
}

int RunInspect(const std::string& chart, bool json, std::ostream& out) {
    const InspectReport report = InspectChart(chart);
    if (json) {
        out << InspectJson(report).dump() << "\n";
    } else {
        out << "chart: " << chart << "\n";
        PrintInspectText(report, out);
    }
    return kExitOk;
}

}  // namespace

int Main(int argc, char** argv) { return Main(argc, argv, std::cout, std::cerr); }

int Main(int argc, char** argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Lumo, a rhythm runner on a road built from a song's chart.", "lumo"};
    app.fallthrough();  // shared options may follow the subcommand too

    AppOptions options;
    std::string contentUrl, dataDir;
    std::uint64_t seed = 0;
    auto* contentUrlOpt = app.add_option("--content-url", contentUrl, "content server base address, ending in \"/\"");
    auto* dataDirOpt = app.add_option("--data-dir", dataDir, "persistent data folder");
    auto* seedOpt = app.add_option("--seed", seed, "random seed");
    app.add_option("--log-level", options.logLevel, "log level")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}));

    auto* inspect = app.add_subcommand("inspect", "what a chart holds: tracks, run length, problems found");
    std::string chart;
    bool json = false;
    inspect->add_option("CHART", chart, "chart file")->required();
    inspect->add_flag("--json", json, "print one JSON object");

    auto* profile = app.add_subcommand("profile", "the stored profile and song progress, or --reset to remove them");
    ProfileOptions profileOptions;
    profile->add_flag("--json", profileOptions.json, "print one JSON object");
    auto* resetOpt = profile->add_flag("--reset", profileOptions.reset, "remove every stored preference");
    profile->add_flag("--yes", profileOptions.yes, "confirm --reset")->needs(resetOpt);
    resetOpt->excludes("--json");
    auto* play = app.add_subcommand("play", "the game in a window");
    PlayOptions playOptions;
    std::string song, bot, screenshot;
    int frames = 0;
    auto* songOpt = play->add_option("--song", song, "song identifier");
    auto* botOpt = play->add_option("--bot", bot, "who plays: perfect or lazy")->check(CLI::IsMember({"perfect", "lazy"}));
    auto* shotOpt = play->add_option("--screenshot", screenshot, "write a PNG of the frame at --screenshot-at and exit");
    play->add_option("--screenshot-at", playOptions.screenshotAt, "song seconds of the screenshot")
        ->needs(shotOpt)
        ->check(CLI::NonNegativeNumber);
    auto* framesOpt = play->add_option("--frames", frames, "stop after this many frames")->check(CLI::PositiveNumber);
    play->add_option("--size", playOptions.size, "window size, WIDTHxHEIGHT");
    play->add_flag("--fullscreen", playOptions.fullscreen, "fill the screen");
    play->add_flag("--gles", playOptions.gles, "draw through OpenGL ES 3.0, as phones do");
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code == 0 ? kExitOk : kExitBadInput;
    }
    if (*contentUrlOpt) options.contentUrl = contentUrl;
    if (*dataDirOpt) options.dataDir = dataDir;
    if (*seedOpt) options.seed = seed;

    try {
        ApplyOptions(options);
        if (*inspect) return RunInspect(chart, json, out);
        if (*profile) return RunProfile(profileOptions, out, err);
        if (*songOpt) playOptions.song = song;
        if (*botOpt) playOptions.bot = bot;
        if (*shotOpt) playOptions.screenshot = screenshot;
        if (*framesOpt) playOptions.frames = frames;
        // The game keeps a rolling log in its data folder; the tools above log to the console only.
        engine::log::Init({.level = engine::log::ParseLevel(options.logLevel),
                           .filePath = engine::DataFolder::Get() / "lumo.log"});
        if (*play) return RunPlay(playOptions, out);
        // Without a subcommand: the window where there is a display, else the headless demo.
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((x11 && *x11) || (wayland && *wayland)) {
            try {
                return RunPlay(playOptions, out);
            } catch (const engine::NoDisplayError& e) {
                spdlog::warn("lumo: {}; running the headless demo instead", e.what());
            }
        }
        return RunHeadlessDemo(out);
    } catch (const ChartError& e) {
        err << "lumo: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const std::invalid_argument& e) {
        err << "lumo: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const std::exception& e) {
        err << "lumo: " << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace lumo::app
