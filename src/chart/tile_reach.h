#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/time/time.h"
#include "shared/music_json.h"

namespace lumo {

// Whether the runner can get from one beat tile to the next, steering at its limits: each fixed
// step its sideways offset moves a tenth of the way to the steering target, and the target stays
// on the road (Player::kMaxPosX), so the fastest move aims at the road's edge and stops on the
// tile. The chart does not say which lane a tile gets; the game draws it when the run starts
// (TempoCtr::NextLane), so every pair of tiles is judged at the worst the game may draw:
// - the same lane when a tile comes within TempoCtr::LaneMoveGap of the one before (the game
//   keeps it there), or after a portal (the runner comes out in the next tile's lane);
// - one lane over otherwise;
// - anywhere across the road when one of the two stands over a jump's ramp (from a little before
//   the jump to a little after it the tiles follow a landing model, drawn at random) and the other
//   does not.
// The runner leaves a tile from anywhere within its reach (a barrier beside the tile may hold it
// at the far edge) once it is past it: a single tile when met (and past a barrier that may stand
// beside it), a held tile at its last sub-tile, a trail at its end.

using TimeSpans = std::vector<std::pair<float, float>>;

enum class LaneShift { None, OneLane, AcrossRoad };

// Fixed steps the runner needs from sideways offset `fromX` to within a tile's reach of `tileX`,
// steering at its limit (0 when it is already there).
int SteeringSteps(double fromX, double tileX);
// The worst case of a shift over the road's lanes and ramp positions, in seconds.
double SteeringSeconds(LaneShift shift);
// Seconds after it meets a single tile before the runner may steer away: a barrier that may
// stand beside the tile has models a unit deep and the runner's body is half a unit round, so at
// PlayerSpeed it is past them a hundredth of a second after the tile's plane, which it met a
// hundredth before it; one more fixed step for the contact to be reported.
inline constexpr double kBarrierPassSeconds = 0.02 + engine::Time::kFixedStep;

// The jump (index into `jumps`, startTime/endTime) whose ramp places a tile of `time`, or -1.
int RampOf(double time, const TimeSpans& jumps);

struct UnreachableTile {
    enum class Kind { OutOfReach, HeldAcrossRamp, OverGap };
    Kind kind = Kind::OutOfReach;
    std::size_t index = 0;  // in the tempo track
    std::string tag;
    float time = 0.0f;
    std::string message;  // names the tile, the one before, the lanes and the time it lacks
};

// Every tile of a chart's tempo track (in file order) that the runner cannot reach from the one
// before, every held tile that runs onto or off a ramp, and every tile over a gap in the road
// (`breaks`: the Road_Break spans). `jumps`: the Road_Jump spans.
std::vector<UnreachableTile> UnreachableTiles(const MusicPointList& tempo, const TimeSpans& jumps,
                                              const TimeSpans& breaks);
// The same for a road track as a chart holds it: its Road_Jump and Road_Break events are the spans.
std::vector<UnreachableTile> UnreachableTiles(const MusicPointList& tempo, const MusicPointList& road);

}  // namespace lumo
