#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

#include "shared/music_json.h"
#include "shared/road_layout.h"

namespace lumo {

// What a run sets up from a chart's tracks stays within these; past them the chart is refused.
inline constexpr std::size_t kMaxTiles = 200'000;           // tiles once held tiles are cut up
inline constexpr std::size_t kMaxTrailSamples = 200'000;    // road samples along held trails
inline constexpr std::size_t kMaxSceneryPositions = 100'000;  // scenery objects along the road

struct ChartLoadOptions {
    // Loading gives up with ChartTimeout once this moment has passed.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    float playerSpeed = 100.0f;
};

// The one load of a chart: parses the text, checks it, splits its tracks and lays its road out
// (RoadBuilder::CuntRoadInform, rolls left for the run to draw), and returns the checked chart a
// run is built from, its road in MusicJson::road. Everything a run would make from the tracks
// (tiles, trail samples, scenery objects) is bounded first. A chart that cannot be used throws
// ChartError naming the file and, where it can, the track, the event and the field; running past
// the deadline throws ChartTimeout; running out of memory throws std::runtime_error naming the
// chart.
std::shared_ptr<const MusicJson> LoadChartText(std::string_view text, std::string_view sourceName,
                                               const ChartLoadOptions& options = {});
// The same from a file, read once; the path names it.
std::shared_ptr<const MusicJson> LoadChartFile(const std::filesystem::path& path, const ChartLoadOptions& options = {});

}  // namespace lumo
