#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace lumo::app {

struct ChartOptions {
    std::string audio;
    std::string style = "normal";
    std::optional<std::string> out;  // the chart file; beside the audio, named after it, without one
    bool json = false;
};

// `lumo chart`: makes a chart from an audio file and writes it. With json, prints one object as
// the last line: bpm, beats, downbeats, sections, tiles, style, seconds, analysisSeconds. Exit
// codes: 0 written, 2 a file that cannot become a chart (nothing written), 1 anything else.
int RunChart(const ChartOptions& options, std::ostream& out, std::ostream& err);

}  // namespace lumo::app
