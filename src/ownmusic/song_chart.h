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

// The steering the runner is held to: a tile placed in another lane than the tile before it (the
// game moves a tile one lane when it comes more than kLaneMoveGap after the one before, and a
// portal puts the runner two lanes over) must leave the runner time to get there from the end
// of the one before. Tiles from 1.1 s before a jump to 0.4 s after it all stand where its ramp
// puts them, wherever that is across the road, so the first tile on either side of that stretch
// needs time to steer across the whole road. Returns one line per tile that cannot be reached,
// naming it by its index in the tempo track, its tag and time; and tiles inside a gap in the road.
// `jumps` and `breaks` are the road's Road_Jump and Road_Break spans (startTime, endTime).
inline constexpr float kLaneMoveGap = 0.4f;
using TimeSpans = std::vector<std::pair<float, float>>;
std::vector<std::string> UnreachableTiles(const MusicPointList& tempo, const TimeSpans& jumps, const TimeSpans& breaks);
// The jump whose ramp places a tile at `time`, or -1.
int RampOf(double time, const TimeSpans& jumps);
// The seconds the runner needs to move `lanes` lanes (4 units each) and come within a tile's
// reach, steering as it does (a tenth of the way each fixed step, 50 steps a second).
double SteeringSeconds(int lanes);

}  // namespace lumo::ownmusic
