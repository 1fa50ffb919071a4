#include "chart/tile_reach.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/time/time.h"
#include "player/player.h"
#include "shared/name_tables.h"
#include "tiles/tempo_base.h"
#include "tiles/tempo_ctr.h"
#include "track/jump_ramp_layout.h"
#include "track/road_ctr.h"

namespace lumo {

namespace {

constexpr double kStep = engine::Time::kFixedStep;
constexpr double kShare = Player::kSteerShare;
constexpr double kEdge = Player::kMaxPosX;
constexpr double kReach = TempoCtr::TempoGetOffsetX;
constexpr double kBarrierPass = kBarrierPassSeconds;
// Gaps the game rounds to floats: a gap this close to the lane rule's may go either way.
constexpr double kGapTie = 1e-3;

// A time for messages: to the millisecond, without trailing zeros.
double Short(double t) { return std::round(t * 1000.0) / 1000.0; }

// The sub-tiles the game cuts a held normal tile into.
int SubTiles(const MusicPoint& p) {
    return static_cast<int>(std::lround((p.endTime - p.startTime) / TempoCtr::SubTileStep));
}

double WorstSeconds(const std::vector<std::pair<double, double>>& moves) {
    int worst = 0;
    for (const auto& [from, to] : moves) {
        // It leaves the first tile from the far edge of its reach, on the road.
        const double dir = to > from ? 1.0 : -1.0;
        const double start = std::clamp(from - dir * kReach, -kEdge, kEdge);
        worst = std::max(worst, SteeringSteps(start, to));
    }
    return worst * kStep;
}

std::string ShiftText(LaneShift shift) {
    switch (shift) {
        case LaneShift::None: return "in the same lane";
        case LaneShift::OneLane: return "one lane over";
        case LaneShift::AcrossRoad: return "anywhere across the road";
    }
    return "";
}

// Where a tile stands by a jump: its ramp's stretch (or none), and in that stretch on the road
// or in the air over the jump. Tiles in the air follow the ramp's landing model; those on the
// road before and after the jump too, unless that model stands on the centre line, where the game
// leaves them in their lanes.
struct Spot {
    int jump = -1;
    bool flight = false;
    bool operator==(const Spot&) const = default;
};

Spot SpotOf(double time, const TimeSpans& jumps) {
    const int j = RampOf(time, jumps);
    if (j < 0) return {};
    const double at = time + RoadCtr::TileAhead;
    const auto& [a, e] = jumps[static_cast<std::size_t>(j)];
    return {j, at > a && at < e};
}

}  // namespace

int SteeringSteps(double fromX, double tileX) {
    double x = fromX;
    const double target = tileX > fromX ? kEdge : -kEdge;
    int steps = 0;
    // A step moves at most a tenth of the road's width, less than a tile's reach across: it
    // never jumps over the tile.
    while (std::fabs(x - tileX) >= kReach && steps < 100000) {
        x += kShare * (target - x);
        ++steps;
    }
    return steps;
}

double SteeringSeconds(LaneShift shift) {
    const auto& lanes = TempoBase::offsetxArr;
    std::vector<std::pair<double, double>> moves;
    if (shift == LaneShift::OneLane) {
        for (std::size_t i = 0; i + 1 < lanes.size(); ++i) {
            moves.emplace_back(lanes[i], lanes[i + 1]);
            moves.emplace_back(lanes[i + 1], lanes[i]);
        }
    } else if (shift == LaneShift::AcrossRoad) {
        std::vector<double> spots(lanes.begin(), lanes.end());
        spots.insert(spots.end(), std::begin(JumpRampLayout::narrowPosXArr), std::end(JumpRampLayout::narrowPosXArr));
        spots.insert(spots.end(), std::begin(JumpRampLayout::widePosXArr), std::end(JumpRampLayout::widePosXArr));
        for (double a : spots)
            for (double b : spots)
                if (a != b) moves.emplace_back(a, b);
    }
    return WorstSeconds(moves);
}

int RampOf(double time, const TimeSpans& jumps) {
    // The game places a tile where the runner is TileAhead after its time.
    const double at = time + RoadCtr::TileAhead;
    for (std::size_t j = 0; j < jumps.size(); ++j)
        if (at >= jumps[j].first - RoadCtr::RampLeadIn - 1e-4 && at <= jumps[j].second + RoadCtr::RampRunOut + 1e-4)
            return static_cast<int>(j);
    return -1;
}

std::vector<UnreachableTile> UnreachableTiles(const MusicPointList& tempo, const TimeSpans& jumps,
                                              const TimeSpans& breaks) {
    std::vector<UnreachableTile> problems;
    using Kind = UnreachableTile::Kind;
    // The worst cases are the road's, the same for every chart.
    static const double kOneLane = SteeringSeconds(LaneShift::OneLane);
    static const double kAcrossRoad = SteeringSeconds(LaneShift::AcrossRoad);
    auto report = [&](Kind kind, std::size_t i, std::string message) {
        const MusicPoint& p = tempo[i];
        problems.push_back({kind, i, p.tag, p.startTime,
                            fmt::format("track \"Tempo\": tile {} (\"{}\" at {} s) {}", i, p.tag, Short(p.startTime),
                                        message)});
    };
    auto jumpText = [&](int j) {
        return fmt::format("the jump at {} s", Short(jumps[static_cast<std::size_t>(j)].first));
    };

    for (std::size_t i = 0; i < tempo.size(); ++i) {
        const MusicPoint& p = tempo[i];
        const double place = p.startTime + RoadCtr::TileAhead;
        bool overGap = false;
        for (const auto& [from, to] : breaks)
            if (place > from && place < to) {
                report(Kind::OverGap, i,
                       fmt::format("lies over a gap in the road ({} s to {} s)", Short(from), Short(to)));
                overGap = true;
            }
        if (overGap) continue;
        if (p.longPress && p.tag == TempoTag::Tempo_n) {
            // Its sub-tiles follow a ramp's model from where the ramp's stretch starts, and its flight.
            const int n = SubTiles(p);
            const Spot first = SpotOf(p.startTime, jumps);
            for (int k = 1; k < n; ++k) {
                const double at = p.startTime + k * TempoCtr::SubTileStep;
                const Spot spot = SpotOf(at, jumps);
                if (spot == first) continue;
                const int j = first.jump >= 0 ? first.jump : spot.jump;
                report(Kind::HeldAcrossRamp, i,
                       fmt::format("is held {} {}: its sub-tile at {} s stands elsewhere across the road",
                                   spot.flight ? "into the flight of" : first.flight ? "out of the flight of"
                                   : first.jump < 0 ? "onto the ramp of" : "off the ramp of",
                                   jumpText(j), Short(at)));
                break;
            }
        }
        if (i == 0) continue;

        const MusicPoint& prev = tempo[i - 1];
        // Tiles out of order are a problem of their own (inspect names them); the game's lanes
        // follow its own order then.
        if (p.startTime < prev.startTime) continue;
        // The start of the last tile the game makes of the one before, and when the runner is
        // free of it.
        double lastStart = prev.startTime;
        double leaves = prev.startTime + kBarrierPass;
        if (prev.longPress && prev.tag == TempoTag::Tempo_n) {
            lastStart = prev.startTime + std::max(0, SubTiles(prev) - 1) * TempoCtr::SubTileStep;
            leaves = lastStart + kBarrierPass;
        } else if (prev.longPress && prev.tag == TempoTag::Tempo_tr) {
            leaves = prev.endTime;
        } else if (prev.tag == TempoTag::Tempo_flash) {
            leaves = prev.startTime;
        }

        const Spot before = SpotOf(lastStart, jumps), here = SpotOf(p.startTime, jumps);
        LaneShift shift = LaneShift::None;
        std::string why;
        double deadline = p.startTime;
        if (before != here) {
            shift = LaneShift::AcrossRoad;
            const Spot& ramp = here.jump >= 0 ? here : before;
            why = fmt::format(" (it stands {} {}{})",
                              here.flight ? "over the flight of" : here.jump >= 0 ? "on the ramp of" : "past",
                              jumpText(ramp.jump), before.jump >= 0 && here.jump >= 0 && before.jump == here.jump
                                                       ? ", the tile before elsewhere by it" : "");
            // Over a jump it has to be on the ramp when the jump starts, or it runs under the tile.
            if (here.flight) {
                const double jumpStart = jumps[static_cast<std::size_t>(here.jump)].first;
                deadline = std::min(deadline, jumpStart - RoadCtr::TileAhead);
            }
        } else if (!here.flight && prev.tag != TempoTag::Tempo_flash &&
                   p.startTime - lastStart >= TempoCtr::LaneMoveGap - kGapTie) {
            shift = LaneShift::OneLane;
        }
        const double need = shift == LaneShift::AcrossRoad ? kAcrossRoad : shift == LaneShift::OneLane ? kOneLane : 0.0;
        const double given = deadline - leaves;
        if (need > 0.0 && given < need - 1e-6) {
            report(Kind::OutOfReach, i,
                   fmt::format("cannot be reached from tile {} (the runner is free of it at {} s): the game may put it "
                               "{}{}, {} s of steering away, and {} s are left",
                               i - 1, Short(leaves), ShiftText(shift), why, Short(need), Short(std::max(0.0, given))));
        }
    }
    return problems;
}

std::vector<UnreachableTile> UnreachableTiles(const MusicPointList& tempo, const MusicPointList& road) {
    TimeSpans jumps, breaks;
    for (const MusicPoint& p : road) {
        if (p.tag == RoadPointTag::Road_Jump) jumps.emplace_back(p.startTime, p.endTime);
        if (p.tag == RoadPointTag::Road_Break) breaks.emplace_back(p.startTime, p.endTime);
    }
    return UnreachableTiles(tempo, jumps, breaks);
}

}  // namespace lumo
