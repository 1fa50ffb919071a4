#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "shared/music_json.h"

namespace lumo {

// One control point of the road curve, in world coordinates.
struct RoadSplinePoint {
    glm::vec3 Pos{0.0f};
    glm::vec3 Tan1{0.0f};  // outgoing handle, as a position
    glm::vec3 Tan2{0.0f};  // incoming handle, as a position
    glm::vec3 Nor{0.0f, 1.0f, 0.0f};

    bool operator==(const RoadSplinePoint&) const = default;
};

// A bound of a road surface piece: a fraction of the run and whether a piece starts or ends there.
struct PercentPoint {
    float Num = 0.0f;
    std::string Type;
};

struct PercentPointType {
    static constexpr std::string_view start = "start";
    static constexpr std::string_view end = "end";
};

// What one road event did to the curve.
struct RoadEventRecord {
    std::size_t firstPoint = 0;  // index of the event's first control point
    std::size_t pointCount = 0;
    std::optional<float> lengthAtStart;  // curve length up to its first point; none without points
    float lengthAfter = 0.0f;            // curve length once the event is built
    float targetLength = 0.0f;
    float roadOffset = 0.0f;  // correction carried to the next event
};

// A roll ("Road_Ang360"): the side it turns to is drawn when the road is built for a run, so a
// layout keeps where its five points are and the heading it rolls about.
struct RollSpan {
    std::size_t firstPoint = 0;
    glm::vec3 heading{0.0f, 0.0f, 1.0f};
};

// The road a chart's road track lays out: distances, control points, the pieces of the surface and
// the events the pieces are built from. Made once per loaded chart and shared by every run of it.
struct RoadLayout {
    float playerSpeed = 100.0f;
    float startOffset = 0.0f;  // the length correction the layout started from
    float MusicTime = 0.0f;    // run length: start of the last road event
    // Control points in order; a roll's points turn to the side of a draw above one half until
    // the run draws its own (RoadBuilder::ResolveRolls).
    std::vector<RoadSplinePoint> splinePointList;
    std::vector<RollSpan> rolls;
    std::vector<PercentPoint> percentPoints;
    std::vector<MusicPoint> playerJumpRoadPoint;
    std::vector<MusicPoint> breakMusicPoints;
    std::vector<RoadEventRecord> eventRecords;
    std::string straightDir = "Z";  // heading at the end of the road
    float roadLength = 0.0f;
    float targetLength = 0.0f;
    float RoadOffset = 0.0f;  // the correction after the last event
};

}  // namespace lumo
