/*
 * Plays the game without a window and turns the outcome into text and an exit code. A script
 * drives the game by its own steps; otherwise a bot plays one run, after start-up, the adding of a
 * chart if one is given, and the song's loading, in that order, as loading looks the song up in
 * the catalogue. Every path builds its own Simulation, and standard exceptions thrown on the way
 * end here as a message and a code.
 */
#include "app/simulate_command.h"

#include <limits>

#include <exception>
#include <new>
#include <string>

#include <fmt/format.h>

#include "app/bots/bot.h"
#include "app/made_song.h"
#include "app/simulation.h"
#include "app/stop_signals.h"
#include "app/ui_script.h"
#include "music/music_manager.h"
#include "run/game_controller.h"
#include "shared/music_json.h"

namespace lumo::app {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

// One line, redrawn in place about once a second of song time.
class ProgressBar {
public:
    explicit ProgressBar(std::ostream& out) : out_(out) {}
    // Redraws only once the song clock is a full second past the last drawing: after one at 12.3 s
    // the next comes at 13.3 s or later. A run with no length is skipped, which also keeps the
    // division below from dividing by zero.
    void Update(const GameController& gc) {
        const float total = gc.MusicDurationTime;
        if (total <= 0.0f || gc.MusicCurrentTime < shownAt_ + 1.0f) return;
        shownAt_ = gc.MusicCurrentTime;
        Draw(gc, std::min(1.0f, gc.MusicCurrentTime / total));
    }
    // Draws once more without the one-second wait, so that the bar ends on the final time and
    // score, then leaves the line.
    void Finish(const GameController& gc) {
        if (gc.MusicDurationTime > 0.0f) Draw(gc, std::min(1.0f, gc.MusicCurrentTime / gc.MusicDurationTime));
        out_ << "\n";
    }

private:
    void Draw(const GameController& gc, float share) {
        constexpr int kWidth = 30;
        // A share of 0.5 fills 15 of the 30 cells and prints 50%. The callers cap the share at 1:
        // above that the count of dots could go negative and the string could not be built.
        const int filled = static_cast<int>(share * kWidth);
        out_ << fmt::format("\r[{}{}] {:3d}%  {:6.1f} s / {:.1f} s  score {}", std::string(filled, '#'),
                            std::string(kWidth - filled, '.'), static_cast<int>(share * 100.0f), gc.MusicCurrentTime,
                            gc.MusicDurationTime, gc.Score)
             << std::flush;
    }
    std::ostream& out_;
    // One second before zero, so that an update at time 0 already draws.
    float shownAt_ = -1.0f;
};

void PrintTable(const RunResult& r, std::ostream& out) {
    out << fmt::format("song          {}\n", r.song)
        << fmt::format("score         {} of {}\n", r.score, r.allScore)
        << fmt::format("stars         {}\n", r.stars)
        << fmt::format("diamonds won  {}\n", r.diamondsWon)
        << fmt::format("tiles         {} met, {} missed, best combo {}\n", r.tilesMet, r.tilesMissed, r.maxCombo)
        << fmt::format("crashes       {} ({} revived)\n", r.crashes, r.revivals)
        << fmt::format("finished      {}\n", r.finished ? "yes" : "no")
        << fmt::format("time          {:.1f} s of song in {:.2f} s\n", r.songSeconds, r.wallSeconds);
}

}  // namespace

namespace {

int RunScriptHeadless(const SimulateOptions& options, std::ostream& out, std::ostream& err) {
    try {
        // Read before the simulation exists, so a script that cannot be read costs no start-up.
        const auto steps = ReadScript(*options.script);
        Simulation sim({.realtime = options.realtime, .timeout = options.timeout});
        ScriptRunner runner(sim, *options.script, out, /*window=*/false);
        const int code = runner.Run(steps);
        if (const auto at = sim.homeInteractiveSeconds())
            out << fmt::format("lumo: home tab interactive {:.3f} s after the process started\n", *at);
        return code;
    } catch (const ScriptError& e) {
        err << "lumo simulate: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const std::bad_alloc&) {
        err << "lumo simulate: out of memory while running the script " << *options.script << "\n";
        return kExitFailure;
    } catch (const std::exception& e) {
        err << "lumo simulate: " << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace

int RunSimulate(const SimulateOptions& options, std::ostream& out, std::ostream& err) {
    // A script takes over entirely: of the other options only realtime and timeout still count.
    if (options.script) return RunScriptHeadless(options, out, err);
    // Where the run is, for failures that carry no message of their own.
    std::string doing = "starting the game";
    try {
        if (!options.song && !options.chart && !options.audio)
            throw SimulationInputError("give --song ID, --chart FILE, --audio FILE or --script FILE");
        if (options.song && options.chart) throw SimulationInputError("give --song or --chart, not both");
        if (options.song && options.audio) throw SimulationInputError("give --song or --audio, not both");
        // Both names are parsed before a chart is made or the game started, so a wrong revive
        // choice fails at once.
        auto bot = MakeBot(options.bot);
        const ReviveChoice revive = ParseReviveChoice(options.revive);

        // Without a chart, one made from the audio now; it lives as long as the run.
        std::optional<MadeSongChart> made;
        if (options.audio && !options.chart) {
            doing = "making a chart of " + *options.audio;
            made.emplace(*options.audio, options.style);
        }
        // Declared after made, so it is destroyed first and the made chart outlasts it.
        Simulation sim({.realtime = options.realtime, .timeout = options.timeout});
        sim.StartUp();
        std::string song;
        if (made) {
            doing = "loading the chart made from " + *options.audio;
            // Passing a title lets AddChartSong reuse the row of a song already in the player's
            // own library; without one a taken id is refused.
            song = sim.AddChartSong(made->chart().string(), std::filesystem::path(*options.audio), made->title());
        } else if (options.chart) {
            std::optional<std::filesystem::path> audio;
            // Left empty, the song plays over generated silence, two seconds longer than the
            // chart's music time.
            if (options.audio) audio = *options.audio;
            doing = "loading the chart " + *options.chart;
            song = sim.AddChartSong(*options.chart, audio);
        } else {
            song = *options.song;
        }
        const std::string what = made           ? "the chart made from " + *options.audio
                                 : options.chart ? "the chart " + *options.chart
                                                 : "song \"" + song + "\"";
        doing = "loading " + what;
        sim.LoadSong(song);
        doing = "playing " + what;
        ProgressBar bar(out);
        RunResult result = sim.Play(*bot, revive, [&](const GameController& gc) {
            // With json the bar is never drawn, so the output stream gets no redrawn line before
            // the result object.
            if (!options.json) bar.Update(gc);
        });
        // Stopped by a signal part-way: no result for a run that did not finish (the caller says why).
        if (StopSignals::Received() != 0) {
            if (!options.json) out << "\n";
            return kExitFailure;
        }
        if (options.json) {
            out << result.ToJson().dump() << "\n";
        } else {
            bar.Finish(sim.game());
            PrintTable(result, out);
        }
        // Also 0 for a run that ended without finishing; the result's finished field tells that.
        return kExitOk;
    } catch (const SimulationInputError& e) {
        err << "lumo simulate: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const ChartError& e) {
        err << "lumo simulate: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const std::invalid_argument& e) {
        err << "lumo simulate: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const std::bad_alloc&) {
        err << "lumo simulate: out of memory while " << doing << "\n";
        return kExitFailure;
    } catch (const std::exception& e) {
        // This handler must stay last: placed earlier it would also take std::invalid_argument,
        // which has to exit with 2, and std::bad_alloc, which has its own message.
        err << "lumo simulate: " << e.what() << "\n";
        return kExitFailure;
    }
}

int RunHeadlessGame(std::ostream& out, std::ostream& err) {
    try {
        // The game waits for its content for as long as it takes, telling the player meanwhile.
        Simulation sim({.timeout = std::numeric_limits<double>::infinity(), .onOffline = [&out](bool offline) {
                            // Called when the offline state changes, not on every frame, so a long
                            // outage prints one line as it starts and one as it ends.
                            out << (offline ? "lumo: offline, the music table could not be fetched (" +
                                                  MusicManager::Instance().offlineReason() + "); still trying\n"
                                            : std::string("lumo: back online\n"))
                                << std::flush;
                        }});
        sim.StartUp();
        const std::string song = sim.FirstUnlockedSong();
        out << "lumo: no display, playing \"" << song << "\" headless with the perfect bot\n";
        sim.LoadSong(song);
        auto bot = MakeBot("perfect");
        ProgressBar bar(out);
        // A revival offer is paid with diamonds while the balance covers the price; otherwise it
        // is left to run out.
        RunResult result = sim.Play(*bot, ReviveChoice::Diamonds, [&](const GameController& gc) { bar.Update(gc); });
        bar.Finish(sim.game());
        PrintTable(result, out);
        // Unlike in RunSimulate, an unfinished run counts as a failure; one cut short by a signal
        // gets here too, after its table has been printed.
        return result.finished ? kExitOk : kExitFailure;
    } catch (const std::exception& e) {
        err << "lumo: " << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace lumo::app
