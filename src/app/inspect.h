#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run/music_json.h"

namespace lumo::app {

struct TrackCount {
    std::string title;
    std::size_t events = 0;
};

// What a chart holds and what in it looks wrong without being refused.
struct InspectReport {
    std::vector<TrackCount> trackCounts;  // every track in file order, ignored ones included
    float musicDurationTime = 0.0f;       // start of the last road event: the run's length
    std::vector<std::string> problems;
};

// Loads and checks a chart file; a refused chart throws ChartError.
InspectReport InspectChart(const std::filesystem::path& path);
// The same for a chart already parsed.
InspectReport InspectChart(MusicJson& chart);

void PrintInspectText(const InspectReport& report, std::ostream& out);
// {"tracks": [{"title", "events"}...], "musicDurationTime", "problems": [...]}
nlohmann::json InspectJson(const InspectReport& report);

}  // namespace lumo::app
