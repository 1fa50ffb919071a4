#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "shared/music_json.h"
#include "track/road_builder.h"

namespace lumo::app {

struct TrackCount {
    std::string title;
    std::size_t events = 0;
};

// One road event as the road builder saw it.
struct RoadEventReport {
    std::string tag;
    float startTime = 0.0f, endTime = 0.0f;
    bool longPress = false;
    float previousDis = 0.0f, nextDis = 0.0f;
    std::optional<float> lengthAtStart;  // curve length up to its first control point
    float lengthAfter = 0.0f;
    float targetLength = 0.0f;
    float roadOffset = 0.0f;
};

struct TimeSpan {
    float startTime = 0.0f, endTime = 0.0f;
};

// The road a chart builds, at PlayerSpeed 100.
struct RoadReport {
    std::vector<RoadEventReport> events;
    std::vector<RoadSplinePoint> controlPoints;
    float length = 0.0f;
    std::string heading;  // at the end of the road
    std::vector<PercentPoint> percentPoints;
    std::vector<std::pair<float, float>> surfacePieces;
    std::size_t samples = 0, endRoadSamples = 0;
    std::vector<TimeSpan> jumps, breaks;
};

// What a chart holds and what in it looks wrong without being refused.
struct InspectReport {
    std::vector<TrackCount> trackCounts;  // every track in file order, ignored ones included
    float musicDurationTime = 0.0f;       // start of the last road event: the run's length
    RoadReport road;
    std::vector<std::string> problems;
};

// Loads and checks a chart file (LoadChartFile); a refused chart throws ChartError.
InspectReport InspectChart(const std::filesystem::path& path);
// The same for a chart already loaded, with its road laid out.
InspectReport InspectChart(const MusicJson& chart);

void PrintInspectText(const InspectReport& report, std::ostream& out);
// One JSON object, written as it goes: {"musicDurationTime", "problems": [...], "road": {...},
// "tracks": [{"title", "events"}...]}.
void WriteInspectJson(const InspectReport& report, std::ostream& out);

}  // namespace lumo::app
