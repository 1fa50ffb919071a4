#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ownmusic/song_analysis.h"
#include "shared/music_json.h"

namespace lumo::ownmusic {

// How dense and how wild a made chart is. Tiles sit on onsets snapped to the style's grid (a
// `subdivision` of each beat), never closer than `shortestGap` seconds (end of one to start of
// the next), so at most `subdivision` tiles per beat; see docs/own-music.md.
struct ChartStyle {
    std::string name;
    int subdivision = 1;
    double shortestGap = 0.4;
    bool accents = false;  // strong tiles on accents off the phrase starts
    bool flashes = false;  // portals at the start of loud sections
    bool trails = false;   // trails (in loud sections) where easy holds
    bool banks = false, rolls = false, loops = false, breaks = false, roadOff = false;
};

// "easy", "normal" or "hard"; anything else throws std::invalid_argument naming the styles.
ChartStyle StyleNamed(std::string_view name);

// The chart of an analysed song: beat tiles, held tiles and trails, strong and flash tiles on
// accents, road shapes and jumps at phrases and sections, scenery per section, an action track.
// The same analysis and style always give the same chart. The chart is checked the way the game
// loads it, with its road in step with the music and every tile reachable; throws
// std::runtime_error when it is not (a fault of the maker, not of the song).
nlohmann::ordered_json MakeSongChart(const SongAnalysis& song, const ChartStyle& style);

// The chart file's text: MakeSongChart written out, one event per line.
std::string SongChartText(const SongAnalysis& song, const ChartStyle& style);

// Raised whenever the analysis or the chart maker changes what they make: charts a library
// cached from an older one are made again on the next import.
inline constexpr int kChartMakerVersion = 2;

// Tiles of another lane than the one before come at least this long after it (this long from
// the end of the one before when that is held or a trail): time enough for the runner to steer
// there without hurrying, more than the steering limit (chart/tile_reach.h) needs; and tiles on
// either side of the edge of a jump's ramp stretch at least this far apart.
inline constexpr double kLaneChangeSpacing = 0.72;
inline constexpr double kAcrossRoadSpacing = 0.92;

}  // namespace lumo::ownmusic
