/*
 * Parses the command line and runs the one command it names, turning the outcome into an exit
 * code. Main declares the options, copies those that were given into optional fields, then lets
 * ApplyOptions set process-wide state (data folder, content address, language, log, random seed)
 * before a command starts. The tools inspect, serve, chart, import and profile return at once;
 * simulate, play and the game without a subcommand go on through a second setup of content
 * address, log file and stop signals. Failures that leave the commands as exceptions are mapped to
 * exit codes by the handlers at the end.
 */
#include "app/cli.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "app/chart_command.h"
#include "app/import_command.h"
#include "app/chart_report.h"
#include "app/simulate_command.h"
#include "app/fetch_text.h"
#include "app/play.h"
#include "app/profile_command.h"
#include "app/serve_command.h"
#include "app/simulation.h"
#include "app/stop_signals.h"
#include "engine/log/log.h"
#include "engine/render/desktop/window.h"
#include "engine/random/random.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "platform/native_side_process.h"
#include "framework/core/language_manager.h"
#include "screens/app_launch.h"
#include "shared/game_config.h"
#include "shared/music_json.h"

namespace lumo::app {

namespace {

// 2 means that the input was refused, 1 that something failed or that a run without a window was
// stopped by a signal, so a calling script can tell the two apart.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;
// A day: longer waits and later song times are typing slips, not plans.
constexpr double kMaxTimeoutSeconds = 24.0 * 60.0 * 60.0;

// A number that is finite and from `min` to `max`, written in decimal. CLI11's own range check
// lets "nan" through, and prints its bounds at full precision.
CLI::Validator FiniteIn(double min, double max, const std::string& what) {
    // The lambda outlives this call, so it captures by value; a reference to range or to the
    // bounds would dangle.
    const std::string range = fmt::format("{} from {} to {}", what, min, max);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double value = 0.0;
            const char* end = text.data() + text.size();
            const auto [ptr, ec] = std::from_chars(text.data(), end, value);
            // ptr has to reach the end, or "5s" would pass as 5. Empty text fails through ec, and
            // isfinite refuses "nan", for which both range comparisons are false.
            if (ec != std::errc() || ptr != end || !std::isfinite(value) || value < min || value > max)
                return fmt::format("\"{}\" is not {}", text, range);
            // CLI11 takes an empty string as accepted and anything else as the error message.
            return {};
        },
        range);
}

// A whole number from `min` to `max` in plain decimal digits (no sign, no hexadecimal): CLI11
// alone wraps "-1" and numbers past 2^64 round to the largest one.
CLI::Validator WholeIn(std::uint64_t min, std::uint64_t max, const std::string& what) {
    const std::string range = fmt::format("{} from {} to {}", what, min, max);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            std::uint64_t value = 0;
            const char* end = text.data() + text.size();
            // For an unsigned type from_chars takes no minus sign and reports overflow in ec.
            // "0x10" reads as 0 and stops at the x, so ptr falls short of the end;
            // 18446744073709551616, one past the largest value, gives out_of_range.
            const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
            if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max)
                return fmt::format("\"{}\" is not {}", text, range);
            return {};
        },
        range);
}

// Runs after parsing and before a command. An option that was not given leaves its setting alone,
// except the log, which is set up each time. The data folder goes first so that the later steps
// already see the chosen one.
void ApplyOptions(const AppOptions& options) {
    if (options.dataDir) {
        // Only names the folder; nothing is made or opened until a command uses the store. A store
        // opened earlier in this process is closed so that its next use follows the new folder.
        engine::DataFolder::SetOverride(*options.dataDir);
        engine::PlayerPrefs::Close();
    }
    if (options.contentUrl) {
        try {
            GameConfig::SetHeader(*options.contentUrl);
        } catch (const std::invalid_argument& e) {
            // Rethrown with the option's name in front, so that a bad address given here can be
            // told from one in the environment, which Main checks later.
            throw std::invalid_argument(std::string("--content-url: ") + e.what());
        }
    }
    if (options.language) {
        const auto language = framework::LanguageManager::LanguageOfCode(*options.language);
        if (!language)
            throw std::invalid_argument("--language: \"" + *options.language +
                                        "\" names no language of the game; use zh, zh-Hant, en, ja, ru, es, de, fr, "
                                        "pt or ko");
        AppLaunch::SetLanguage(*language);
    }
    // The tools keep this setup; the game's commands replace it in Main with a different default
    // level and a file.
    engine::log::Init({.level = engine::log::ParseLevel(options.logLevel)});
    if (options.seed) engine::Random::Seed(*options.seed);
}

int RunInspect(const std::string& chart, double timeoutSeconds, bool json, std::ostream& out) {
    // Fractions are kept down to the millisecond and cut below it: 2.5 s becomes 2500 ms. The
    // option's lower bound of 0.001 s keeps the result from being 0.
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(timeoutSeconds));
    const InspectReport report = InspectChart(*LoadChart(chart, timeout));
    if (json) {
        WriteInspectJson(report, out);
        out << "\n";
    } else {
        out << "chart: " << chart << "\n";
        PrintInspectText(report, out);
    }
    return kExitOk;
}

}  // namespace

// Passing std::cout itself matters: RunChart draws its progress bar only when out is that very
// object, so a caller with another stream gets none.
int Main(int argc, char** argv) { return Main(argc, argv, std::cout, std::cerr); }

// The variables below are bound to options by reference and filled in by app.parse, so they have
// to outlive the parsing. Two kinds exist: fields of option structs written directly, and plain
// locals copied into optionals afterwards, once it is known that the option was given.
int Main(int argc, char** argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Lumo, a rhythm runner on a road built from a song's chart.", "lumo"};
    app.fallthrough();  // shared options may follow the subcommand too

    AppOptions options;
    std::string contentUrl, dataDir;
    std::uint64_t seed = 0;
    auto* contentUrlOpt = app.add_option("--content-url", contentUrl, "content server base address, ending in \"/\"");
    auto* dataDirOpt = app.add_option("--data-dir", dataDir, "persistent data folder");
    auto* seedOpt = app.add_option("--seed", seed, "random seed")
                        ->check(WholeIn(0, std::numeric_limits<std::uint64_t>::max(), "a whole number"));
    bool headless = false;
    app.add_flag("--headless", headless, "play without a window even when a display is there");
    std::string language;
    auto* languageOpt = app.add_option("--language", language,
                                       "interface language (zh, zh-Hant, en, ja, ru, es, de, fr, pt, ko), kept for "
                                       "later starts");
    std::string nativeSide;
    auto* nativeSideOpt = app.add_option("--native-side", nativeSide,
                                         "run the SDK over a desktop native side: COMMAND (a program and its "
                                         "arguments, split at spaces, no shell) speaking JSON lines, see "
                                         "docs/native-bridge.md");
    // Written straight into options.logLevel over its default. The pointer is kept because the
    // game's setup must later know whether a level was asked for.
    auto* logLevelOpt = app.add_option("--log-level", options.logLevel, "log level");
    logLevelOpt->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}));

    auto* inspect = app.add_subcommand("inspect", "what a chart holds: tracks, run length, problems found");
    std::string chart;
    bool json = false;
    double timeoutSeconds = static_cast<double>(kDefaultFetchTimeout.count());
    inspect->add_option("CHART", chart, "chart file, or an http://, https:// or file:// address")->required();
    inspect->add_flag("--json", json, "print one JSON object");
    inspect->add_option("--timeout", timeoutSeconds, "seconds to wait for an address to answer")
        ->check(FiniteIn(0.001, kMaxTimeoutSeconds, "a number of seconds"))
        ->capture_default_str();

    auto* chartCmd = app.add_subcommand("chart", "a chart made from any audio file (MP3, WAV, Ogg Vorbis, Opus, FLAC)");
    ChartOptions chartOptions;
    chartCmd->add_option("AUDIO", chartOptions.audio, "the audio file")->required();
    chartCmd->add_option("--style", chartOptions.style, "how dense and wild the chart is")
        ->check(CLI::IsMember({"easy", "normal", "hard"}))
        ->capture_default_str();
    chartCmd->add_option("-o,--out", chartOptions.out, "the chart file to write (default: beside the audio, .json)");
    chartCmd->add_flag("--json", chartOptions.json, "print one JSON object as the last line");

    auto* importCmd = app.add_subcommand("import", "audio files and folders into the library of the player's own songs");
    ImportOptions importOptions;
    auto* importPaths = importCmd->add_option("FILE", importOptions.paths, "audio files, and folders to import every audio file under");
    auto* importStyle = importCmd->add_option("--style", importOptions.style, "only this style's chart, and the song plays in it (default: all three, playing normal)")
        ->check(CLI::IsMember({"easy", "normal", "hard"}));
    auto* importList = importCmd->add_flag("--list", importOptions.list, "list the library: id, length, styles, title and artist");
    auto* importRemove = importCmd->add_option("--remove", importOptions.remove, "remove the song with this identifier");
    importCmd->add_option("--jobs", importOptions.jobs, "files imported at once (default: one per core)")
        ->check(CLI::Range(1u, 1024u));
    // --list and --remove each stand alone: CLI11 refuses them together, with files or with
    // --style. --jobs has no such limit.
    importList->excludes(importPaths)->excludes(importRemove)->excludes(importStyle);
    importRemove->excludes(importPaths)->excludes(importStyle);

    auto* serve = app.add_subcommand("serve", "a static server of a content tree, for local work");
    ServeOptions serveOptions;
    serve->add_option("--root", serveOptions.root, "the content folder to serve")->capture_default_str();
    serve->add_option("--port", serveOptions.port, "port to listen on; 0 picks a free one")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    serve->add_option("--bind", serveOptions.bind, "address to listen on")->capture_default_str();

    auto* simulate = app.add_subcommand("simulate", "a whole run headless, played by a bot; prints the results");
    SimulateOptions sim;
    auto* simSong = simulate->add_option("--song", sim.song, "a song of the catalogue");
    auto* simChart = simulate->add_option("--chart", sim.chart, "a chart file or address, played as a free song");
    // The run has a single source, so a catalogue song cannot be combined with a chart; --audio
    // goes with a chart but not with a song.
    simSong->excludes(simChart);
    auto* simAudio = simulate->add_option("--audio", sim.audio,
                                          "the chart's audio (MP3, WAV, Ogg, Opus, FLAC); without --chart, a chart is made from it");
    simAudio->excludes(simSong);
    // A style only matters when a chart is made, so it needs --audio and cannot go with --chart,
    // which brings a finished one.
    simulate->add_option("--style", sim.style, "the style of a chart made from --audio")
        ->check(CLI::IsMember({"easy", "normal", "hard"}))
        ->needs(simAudio)
        ->excludes(simChart)
        ->capture_default_str();
    simulate->add_option("--bot", sim.bot, "who plays")->check(CLI::IsMember({"perfect", "lazy", "none"}))->capture_default_str();
    simulate->add_option("--revive", sim.revive, "what the bot does on a revival offer")
        ->check(CLI::IsMember({"diamonds", "video", "never"}))
        ->capture_default_str();
    auto* simScript = simulate->add_option("--script", sim.script, "a UI script, driven from the game's first frame");
    simScript->excludes(simSong)->excludes(simChart);
    simulate->add_flag("--json", sim.json, "print one JSON object as the last line");
    simulate->add_flag("--realtime", sim.realtime, "play at the speed of the clock on the wall");
    simulate->add_option("--timeout", sim.timeout, "seconds to wait for a chart address or a load")
        ->check(FiniteIn(0.001, kMaxTimeoutSeconds, "a number of seconds"))
        ->capture_default_str();

    auto* profile = app.add_subcommand("profile", "the stored profile and song progress, or --reset to remove them");
    ProfileOptions profileOptions;
    profile->add_flag("--json", profileOptions.json, "print one JSON object");
    auto* resetOpt = profile->add_flag("--reset", profileOptions.reset, "remove every stored preference");
    profile->add_flag("--yes", profileOptions.yes, "confirm --reset")->needs(resetOpt);
    // Named by string, so --json has to be added to this subcommand before this line, or CLI11
    // throws.
    resetOpt->excludes("--json");
    auto* play = app.add_subcommand("play", "the game in a window");
    PlayOptions playOptions;
    std::string song, bot, screenshot;
    int frames = 0;
    auto* songOpt = play->add_option("--song", song, "song identifier");
    std::string playAudio;
    auto* playAudioOpt = play->add_option("--audio", playAudio, "an audio file, played with a chart made from it");
    playAudioOpt->excludes(songOpt);
    play->add_option("--style", playOptions.style, "the style of the chart made from --audio")
        ->check(CLI::IsMember({"easy", "normal", "hard"}))
        ->needs(playAudioOpt)
        ->capture_default_str();
    std::string playScript;
    auto* playScriptOpt = play->add_option("--script", playScript, "a UI script, driven from the game's first frame");
    playScriptOpt->excludes(songOpt);
    playScriptOpt->excludes(playAudioOpt);
    auto* botOpt = play->add_option("--bot", bot, "who plays: perfect or lazy")->check(CLI::IsMember({"perfect", "lazy"}));
    auto* shotOpt = play->add_option("--screenshot", screenshot, "write a PNG of the frame at --screenshot-at and exit");
    play->add_option("--screenshot-at", playOptions.screenshotAt, "song seconds of the screenshot")
        ->needs(shotOpt)
        ->check(FiniteIn(0.0, kMaxTimeoutSeconds, "a song time in seconds"));
    std::string shotPanel;
    auto* shotPanelOpt =
        play->add_option("--screenshot-panel", shotPanel,
                         "take the screenshot --screenshot-at seconds after this screen opens (RevivalPanel, SettlementPanel...)")
            ->needs(shotOpt);
    auto* framesOpt = play->add_option("--frames", frames, "stop after this many frames")
                          ->check(WholeIn(1, std::numeric_limits<int>::max(), "a whole number of frames"));
    play->add_option("--size", playOptions.size, "window size, WIDTHxHEIGHT");
    play->add_flag("--fullscreen", playOptions.fullscreen, "fill the screen");
    play->add_flag("--gles", playOptions.gles, "draw through OpenGL ES 3.0, as phones do");
    // At most one subcommand, and none is allowed too: that starts the game at the end of this
    // function.
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help also arrives as a ParseError, with code 0 and its text sent to out. CLI11's other
        // codes differ by kind of mistake; they all become 2 here.
        const int code = app.exit(e, out, err);
        return code == 0 ? kExitOk : kExitBadInput;
    }
    // An option converts to true only if it was on the command line, so an empty optional means
    // not given, and an explicit --seed 0 still counts as a seed.
    if (*contentUrlOpt) options.contentUrl = contentUrl;
    if (*dataDirOpt) options.dataDir = dataDir;
    if (*seedOpt) options.seed = seed;
    if (*languageOpt) options.language = language;
    if (*nativeSideOpt) {
        // This argv hides the parameter of the same name. A value that splits into no words is
        // refused here, before a command has begun.
        auto argv = NativeSideProcess::SplitCommand(nativeSide);
        if (argv.empty()) {
            err << "lumo: --native-side: no program given\n";
            return kExitBadInput;
        }
        Simulation::SetNativeSideCommand(std::move(argv));
    }

    // What the command is doing, for failures that carry no message of their own (out of memory).
    std::string doing = "running the game";
    // Put together before the try, so that the handler for std::bad_alloc only prints and does not
    // have to build a string when memory has run out.
    if (*inspect) doing = "inspecting the chart " + chart;
    else if (*chartCmd) doing = "making a chart of " + chartOptions.audio;
    else if (*importCmd) doing = "importing into the library";
    else if (*serve) doing = "serving " + serveOptions.root;
    else if (*profile) doing = "reading the stored profile";
    else if (*simulate) doing = sim.chart ? "simulating the chart " + *sim.chart
                                : sim.audio ? "simulating a chart made from " + *sim.audio
                                            : "simulating a song";
    else if (*play) doing = "playing in a window";
    try {
        ApplyOptions(options);
        // The tools return before the game's setup, so a bad content address in the environment
        // does not stop them and no log file is set up for them here.
        if (*inspect) return RunInspect(chart, timeoutSeconds, json, out);
        if (*serve) return RunServe(serveOptions, out);
        if (*chartCmd) return RunChart(chartOptions, out, err);
        if (*importCmd) return RunImport(importOptions, out, err);
        if (*profile) return RunProfile(profileOptions, out, err);
        // Filled only from options of play. Without a subcommand all of them stay unset, and the
        // window opened further down gets the defaults.
        if (*songOpt) playOptions.song = song;
        if (*playAudioOpt) playOptions.audio = playAudio;
        if (*botOpt) playOptions.bot = bot;
        if (*shotOpt) playOptions.screenshot = screenshot;
        if (*shotPanelOpt) playOptions.screenshotPanel = shotPanel;
        if (*framesOpt) playOptions.frames = frames;
        if (*playScriptOpt) playOptions.script = playScript;
        // The game's commands need the content server's address: one from the environment is
        // checked here, before any loading starts, as the option's value was.
        if (!options.contentUrl) GameConfig::SetHeader(std::nullopt);
        // The game keeps a rolling log in its data folder; the tools above log to the console only.
        // A run's own chatter stays out of its progress bar unless a level is asked for.
        engine::log::Init({.level = engine::log::ParseLevel(*logLevelOpt ? options.logLevel : "warn"),
                           .filePath = engine::DataFolder::Get() / "lumo.log"});
        // The game's commands end on SIGINT and SIGTERM as they do when the window is closed.
        const StopSignals stopSignals;
        // Adjusts a command's code once a stop signal has come. A headless run that was stopped
        // and returned 0 becomes 1, while one that returned 2 keeps it; a window keeps its code in
        // both cases. Without a signal the code passes through and nothing is printed.
        const auto told = [&](int code, bool window) {
            if (StopSignals::Received() == 0) return code;
            err << "lumo: " << StopSignals::ReceivedName() << " received, the game stopped\n";
            // Closing the window is how a player quits; a run stopped short is no result.
            return window || code != kExitOk ? code : kExitFailure;
        };
        if (*simulate) return told(RunSimulate(sim, out, err), false);
        if (*play) return told(RunPlay(playOptions, out), true);
        // Without a subcommand: the window where there is a display, else the headless game.
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // A variable that is set but empty counts as no display. One of the two is enough.
        if (!headless && ((x11 && *x11) || (wayland && *wayland))) {
            try {
                return told(RunPlay(playOptions, out), true);
            } catch (const engine::NoDisplayError& e) {
                // Only the missing display is handled here, so that other failures of the window
                // reach the handlers below. After the warning, control goes on to the headless
                // game.
                spdlog::warn("lumo: {}; playing headless instead", e.what());
            }
        }
        return told(RunHeadlessGame(out, err), false);
    } catch (const ChartError& e) {
        err << "lumo: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const std::invalid_argument& e) {
        // invalid_argument derives from std::exception and the first matching handler wins, so a
        // general handler placed earlier would turn refused input into exit code 1.
        err << "lumo: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const std::bad_alloc&) {
        err << "lumo: out of memory while " << doing << "\n";
        return kExitFailure;
    } catch (const std::exception& e) {
        err << "lumo: " << e.what() << "\n";
        return kExitFailure;
    } catch (...) {
        // Catches what does not derive from std::exception and so has no what() to print; doing is
        // all that can be told.
        err << "lumo: an unknown failure while " << doing << "\n";
        return kExitFailure;
    }
}

}  // namespace lumo::app
