#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// One timed event of a chart track. Field order follows the chart file.
struct MusicPoint {
    std::string keyName;
    std::string logoId;
    std::string tag;
    bool longPress = false;
    float startTime = 0.0f;
    float endTime = 0.0f;
    // Road distances, filled by the road builder; -1 until then.
    float previousDis = -1.0f;
    float nextDis = -1.0f;
    std::int32_t roadNum = 0;
    bool longTempo_n = false;
    std::int32_t score = 0;
};

using MusicPointList = std::vector<MusicPoint>;

// One track. The event list is shared: the run controller and the track readers hold the same
// list and write computed fields into it, so copying a MusicPointArray never copies events.
struct MusicPointArray {
    std::string title;
    std::shared_ptr<MusicPointList> data = std::make_shared<MusicPointList>();
};

struct RoadLayout;

// A parsed chart: its tracks in file order.
struct MusicJson {
    std::vector<MusicPointArray> PointData;
    // The road its road track lays out, made once by the chart's load (LoadChartText); none for a
    // chart that was only parsed.
    std::shared_ptr<const RoadLayout> road;
};

// The five tracks a run reads, by exact title. A track missing from the chart is an empty list.
struct ChartTracks {
    std::shared_ptr<MusicPointList> Sence;
    std::shared_ptr<MusicPointList> Tempo;
    std::shared_ptr<MusicPointList> Road;
    std::shared_ptr<MusicPointList> Action;
    std::shared_ptr<MusicPointList> Else;
};

// Walks the tracks in file order; a later track with the same title replaces an earlier one and
// titles other than the five (in any other case, too) are skipped. The lists are the chart's own.
ChartTracks SplitTracks(const MusicJson& chart);
// The index in "PointData" of the track SplitTracks takes for `title`, if there is one.
std::optional<std::size_t> TrackIndex(const MusicJson& chart, std::string_view title);

// Limits on what a chart may be; anything beyond them is refused rather than half-loaded. Real
// songs stay far below every one of them (the densest bundled chart has 370 events in 108 s).
inline constexpr std::size_t kMaxChartBytes = 64u * 1024u * 1024u;
inline constexpr int kMaxChartNesting = 64;
inline constexpr float kMaxChartSeconds = 24.0f * 60.0f * 60.0f;
inline constexpr std::size_t kMaxTrackEvents = 200'000;  // in one track
inline constexpr std::size_t kMaxChartEvents = 500'000;  // in all tracks together

// A chart that cannot be used. The message names the file and, where known, the track, the event
// index (0-based within the track's "data") and the field.
class ChartError : public std::runtime_error {
public:
    struct Where {
        std::string file;
        std::optional<std::size_t> track;  // index into "PointData"
        std::optional<std::string> title;
        std::optional<std::size_t> event;  // index into the track's "data"
        std::optional<std::string> field;
    };

    ChartError(Where where, std::string problem);

    const Where& where() const { return where_; }
    const std::string& problem() const { return problem_; }

private:
    Where where_;
    std::string problem_;
};

// Loading a chart ran past its deadline (the tools' --timeout). Not the chart's fault as such.
class ChartTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ChartReadOptions {
    // Reading gives up with ChartTimeout once this moment has passed.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// Parses a chart text in one pass, in time linear in its length. `sourceName` only names the chart
// in error messages. Missing fields take the defaults of MusicPoint and unknown keys are ignored
// (of a key given twice the last counts, as in any JSON reader); wrong types, non-finite numbers,
// negative or over-24-hour times, nesting beyond kMaxChartNesting, more events than
// kMaxTrackEvents or kMaxChartEvents, invalid UTF-8 and a chart without road events throw
// ChartError.
MusicJson ParseMusicJson(std::string_view text, std::string_view sourceName, const ChartReadOptions& options = {});

// Reads a chart file whole; a missing, unreadable or oversized file throws ChartError. An
// oversized file is refused before it is read.
std::string ReadChartFile(const std::filesystem::path& path);

// Reads and parses a chart file.
MusicJson LoadMusicJsonFile(const std::filesystem::path& path, const ChartReadOptions& options = {});

// How many chart texts this process has parsed, for tests that count the work of a load.
std::uint64_t ParseMusicJsonCount();

}  // namespace lumo
