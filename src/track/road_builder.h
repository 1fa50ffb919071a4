#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/spline/spline.h"
#include "shared/music_json.h"
#include "shared/name_tables.h"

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

// Where the runner is on the road: what the runner's per-step query returns.
struct SplineSamplePoint {
    glm::vec3 Position{0.0f};
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// A road track that cannot be built. `eventIndex` is the road event at fault, when there is one.
class RoadError : public std::runtime_error {
public:
    RoadError(std::string message, std::optional<std::size_t> eventIndex)
        : std::runtime_error(std::move(message)), eventIndex_(eventIndex) {}
    const std::optional<std::size_t>& eventIndex() const { return eventIndex_; }

private:
    std::optional<std::size_t> eventIndex_;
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

// `startVec` turned about the unit axis `nor` by `rotateNum` degrees (+90 about forward: up -> left).
glm::vec3 GetNorNum(const glm::vec3& startVec, const glm::vec3& nor, float rotateNum);

// Unit vector of a heading: "Z", "X" or "-X".
glm::vec3 HeadingVector(std::string_view straightDir);

engine::SplinePoint ToSplinePoint(const RoadSplinePoint& p);

// The runner's query: the blend of the two samples around `musicPercent` (clamped to 0..1).
// Allocates nothing. An empty list gives the origin.
SplineSamplePoint BlendSamples(std::span<const engine::SplineSample> samples, float musicPercent);

// Lays out the road of a chart's road track: event distances, the control points of every
// segment, the length correction that keeps the road in step with song time, the bounds of the
// surface pieces, the end road and the sample lists. Knows nothing of scenes, so tools can run it.
class RoadBuilder {
public:
    static constexpr int SplineRate = 20;
    // A uniform number in [0, 1].
    using RandomSource = std::function<float()>;

    // Without a source, draws come from engine::Random.
    explicit RoadBuilder(float playerSpeed = 100.0f, RandomSource random = {});
    virtual ~RoadBuilder() = default;
    RoadBuilder(const RoadBuilder&) = delete;
    RoadBuilder& operator=(const RoadBuilder&) = delete;

    // Length correction carried from one event to the next; set it before the build to start
    // from another value than 0.
    float RoadOffset = 0.0f;

    // Builds the road of `roadPoints` into `roadCurve` (its points are replaced) and writes
    // previousDis and nextDis into the events. Throws RoadError for a track that builds no road
    // or a curve that would head along -Z.
    void CuntRoadInform(MusicPointList& roadPoints, engine::Spline& roadCurve);

    // The run-out road: from the last control point 1000 units on along the heading.
    void BuildEndRoad(engine::Spline& endCurve) const;

    // The road every 0.02 s of song time, the end road every PlayerSpeed x 0.02 units.
    void RoadSampPoint(const engine::Spline& roadCurve, const engine::Spline& endCurve,
                       std::vector<engine::SplineSample>& roadSamples,
                       std::vector<engine::SplineSample>& endSamples) const;

    float playerSpeed() const { return _playerSpeed; }
    float MusicTime() const { return _musicTime; }
    const std::vector<RoadSplinePoint>& splinePointList() const { return _splinePointList; }
    const std::vector<PercentPoint>& percentPoints() const { return _percentPoints; }
    // Consecutive pairs of percent points: the clip range of each road surface piece.
    std::vector<std::pair<float, float>> SurfacePieces() const;
    const std::vector<MusicPoint>& playerJumpRoadPoint() const { return _playerJumpRoadPoint; }
    const std::vector<MusicPoint>& breakMusicPoints() const { return _breakMusicPoints; }
    const std::vector<RoadEventRecord>& eventRecords() const { return _eventRecords; }
    const std::string& straightDir() const { return _straightDir; }
    float roadLength() const { return _roadLength; }
    float targetLength() const { return _targetLength; }

protected:
    struct Measured {
        float length = 0.0f;
        std::optional<float> lengthAtEventStart;
    };
    // Brings the curve up to `points` after an event: the curve already holds the first
    // `measuredCount` of them, and `eventFirst` is the event's first point (== size: none).
    // Appended points never change earlier segments, so only the new ones are measured.
    virtual Measured MeasureRoad(engine::Spline& curve, std::span<const RoadSplinePoint> points,
                                 std::size_t measuredCount, std::size_t eventFirst);

private:
    void ComputeDistances(MusicPointList& roadPoints) const;
    void BuildEvent(MusicPoint& point);
    void ComputePercentPoints();

    void AddPoint(const RoadSplinePoint& p);
    glm::vec3 StartPoint(const MusicPoint& point);
    void Straight(const MusicPoint& point);
    void Wave(const MusicPoint& point);
    void Roll(const MusicPoint& point);
    void Loop(const MusicPoint& point);
    void Bank(const MusicPoint& point, Direction side);
    void Curve(const MusicPoint& point, Direction side);

    float _playerSpeed;
    RandomSource _random;
    float _musicTime = 0.0f;
    std::vector<RoadSplinePoint> _splinePointList;
    std::optional<RoadSplinePoint> _lastRoadSplinePoint;
    std::vector<MusicPoint> _playerJumpRoadPoint;
    std::vector<MusicPoint> _breakMusicPoints;
    std::vector<PercentPoint> _percentPoints;
    std::vector<RoadEventRecord> _eventRecords;
    std::string _straightDir = "Z";
    float _roadLength = 0.0f;
    float _targetLength = 0.0f;
};

}  // namespace lumo
