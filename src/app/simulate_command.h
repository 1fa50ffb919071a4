#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace lumo::app {

struct SimulateOptions {
    std::optional<std::string> song;   // a catalogue song; none with chart: the chart's own
    std::optional<std::string> chart;  // a chart file played as a free song
    std::optional<std::string> audio;  // the chart's audio; silence without it; without a chart, one is made from it
    std::string style = "normal";      // of the chart made from audio
    std::optional<std::string> script;  // a UI script driving the game from its first frame
    std::string bot = "perfect";
    std::string revive = "diamonds";
    bool json = false;
    bool realtime = false;
    double timeout = 30.0;
};

// `lumo simulate`: start-up, the song's loading and one run played by a bot, headless. Prints a
// progress bar and a results table, or with json one JSON object as the last line. Exit codes: 0
// done, 2 bad input (the message names the file or song), 1 anything else.
//
// With a script: the game from its first frame as a player launches it, driven by the script's
// steps on the virtual clock; 0 when every step held, 1 naming the step that did not, 2 for a
// script that cannot be read.
int RunSimulate(const SimulateOptions& options, std::ostream& out, std::ostream& err);

// `lumo` without a display: the first unlocked song of the catalogue played by the perfect bot.
int RunHeadlessGame(std::ostream& out, std::ostream& err);

}  // namespace lumo::app
