/*
 * Turns chart text into a finished, read-only chart with its road laid out, and refuses one whose
 * tiles, held trails or scenery would pass fixed limits. The stages depend on their order: the
 * road is laid out before the scenery is counted, because the builder supplies the time at which
 * the last stretch ends. The deadline is handed to the parser and tested again between stages. The
 * two public functions add reading the file and turning a lack of memory into an error that names
 * the source.
 */
#include "chart/chart_loader.h"

#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/math/math.h"
#include "engine/spline/spline.h"
#include "shared/name_tables.h"
#include "tiles/tempo_ctr.h"
#include "track/road_builder.h"
#include "track/road_ctr.h"
#include "track/scene_ctr.h"

namespace lumo {

namespace {

// The track's index is looked up from its title, so callers need only the title and the event's
// place within that track.
ChartError::Where At(std::string_view file, const MusicJson& chart, std::string_view title, std::size_t event,
                     std::string field) {
    ChartError::Where w{std::string(file), TrackIndex(chart, title), std::string(title), event, std::move(field)};
    return w;
}

// time_point::max() stands for no deadline, and the clock is then not read. Work under way is not
// interrupted: a stage that overruns is noticed when it ends.
void CheckDeadline(const ChartLoadOptions& options, std::string_view file, std::string_view stage) {
    if (options.deadline != std::chrono::steady_clock::time_point::max() &&
        std::chrono::steady_clock::now() >= options.deadline)
        throw ChartTimeout(fmt::format("{}: loading the chart did not finish in time ({})", file, stage));
}

// Tiles once held normal tiles are cut into sub-tiles, as the tile controller does at set-up, and
// the road samples held trails are laid along.
void CheckTiles(std::string_view file, const MusicJson& chart, const MusicPointList& tempo) {
    std::size_t tiles = 0, trailSamples = 0;
    for (std::size_t i = 0; i < tempo.size(); ++i) {
        const MusicPoint& p = tempo[i];
        if (p.tag == TempoTag::Tempo_n && p.longPress) {
            const int n = engine::math::RoundToInt((p.endTime - p.startTime) / TempoCtr::SubTileStep);
            // An end before the start makes n negative, which would turn into a huge number if
            // cast unsigned.
            tiles += static_cast<std::size_t>(std::max(n, 0));
            // Tested inside the loop so that the error can name the hold that went over the limit.
            if (tiles > kMaxTiles)
                throw ChartError(At(file, chart, MusicPointTag::Tempo, i, "endTime"),
                                 fmt::format("held for {} s, it is cut into {} sub-tiles, which brings the track past "
                                             "{} tiles",
                                             p.endTime - p.startTime, n, kMaxTiles));
            // A held normal tile counts as its sub-tiles alone, while a held trail counts as one
            // tile and adds its road samples to a separate total.
            continue;
        }
        ++tiles;
        if (p.tag == TempoTag::Tempo_tr && p.longPress) {
            const int n = engine::math::RoundToInt((p.endTime - p.startTime) / RoadCtr::TrailSampleStep);
            trailSamples += static_cast<std::size_t>(std::max(n, 0));
            if (trailSamples > kMaxTrailSamples)
                throw ChartError(At(file, chart, MusicPointTag::Tempo, i, "endTime"),
                                 fmt::format("a trail of {} s, which brings the held trails past {} s in all",
                                             p.endTime - p.startTime,
                                             static_cast<float>(kMaxTrailSamples) * RoadCtr::TrailSampleStep));
        }
    }
    // Reached when single tiles made up the excess, so no one field is to blame. The limit being
    // passed means there is at least one event, so size() - 1 is valid.
    if (tiles > kMaxTiles)
        throw ChartError(At(file, chart, MusicPointTag::Tempo, tempo.size() - 1, {}),
                         fmt::format("more than {} tiles", kMaxTiles));
}

// Scenery objects stand every SceneTempoDt along each "Sence_Pre" stretch, up to the next scenery
// event or the end of the run.
void CheckScenery(std::string_view file, const MusicJson& chart, const MusicPointList& scenery, float musicTime) {
    // A double, so a stretch of absurd length gives a large number to compare and cannot overflow
    // an integer.
    double positions = 0.0;
    for (std::size_t i = 0; i < scenery.size(); ++i) {
        const MusicPoint& ev = scenery[i];
        if (ev.tag != SceneTag::Sence_Pre) continue;
        const float t1 = i + 1 < scenery.size() ? scenery[i + 1].startTime : musicTime;
        // The small addition keeps rounding from losing an object: 2.999995 steps count as 3.
        const double steps = (static_cast<double>(t1) - ev.startTime) / SceneCtr::SceneTempoDt + 1e-5;
        // A next event at the same time or earlier gives no positive length and adds nothing.
        if (steps > 0.0) positions += std::floor(steps);
        if (positions > static_cast<double>(kMaxSceneryPositions))
            throw ChartError(At(file, chart, MusicPointTag::Sence, i, "startTime"),
                             fmt::format("its stretch to {} s brings the scenery past {} objects", t1,
                                         kMaxSceneryPositions));
    }
}

std::shared_ptr<const MusicJson> Load(std::string_view text, std::string_view sourceName,
                                      const ChartLoadOptions& options) {
    auto chart = std::make_shared<MusicJson>(ParseMusicJson(text, sourceName, ChartReadOptions{options.deadline}));
    CheckDeadline(options, sourceName, "after reading it");
    const ChartTracks tracks = SplitTracks(*chart);

    RoadBuilder builder(options.playerSpeed);
    builder.DrawRollsLater(true);
    engine::Spline curve;
    try {
        builder.CuntRoadInform(*tracks.Road, curve);
    } catch (const RoadError& e) {
        ChartError::Where where{std::string(sourceName), TrackIndex(*chart, MusicPointTag::Road),
                                std::string(MusicPointTag::Road), e.eventIndex(), e.field()};
        // The road error knows only its event and field; the file and the track are added here.
        throw ChartError(std::move(where), e.what());
    }
    CheckDeadline(options, sourceName, "after laying out its road");
    CheckTiles(sourceName, *chart, *tracks.Tempo);
    CheckScenery(sourceName, *chart, *tracks.Sence, builder.MusicTime());
    // Stored as a copy, since the builder ends with this function, and set while the chart can
    // still be changed: callers get it as const.
    chart->road = std::make_shared<const RoadLayout>(builder.layout());
    return chart;
}

}  // namespace

// Only a lack of memory is translated; chart errors and timeouts pass through unchanged.
std::shared_ptr<const MusicJson> LoadChartText(std::string_view text, std::string_view sourceName,
                                               const ChartLoadOptions& options) {
    try {
        return Load(text, sourceName, options);
    } catch (const std::bad_alloc&) {
        // Unwinding has already freed the half-built chart, which leaves room to put the message
        // together.
        throw std::runtime_error(fmt::format("{}: out of memory while loading the chart", sourceName));
    }
}

std::shared_ptr<const MusicJson> LoadChartFile(const std::filesystem::path& path, const ChartLoadOptions& options) {
    std::string text;
    try {
        text = ReadChartFile(path);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(fmt::format("{}: out of memory while reading the chart", path.string()));
    }
    // Outside the try block, so a lack of memory while parsing is reported as loading and not as
    // reading.
    return LoadChartText(text, path.string(), options);
}

}  // namespace lumo
