#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/math/math.h"
#include "engine/spline/spline.h"
#include "shared/music_json.h"
#include "shared/road_layout.h"
#include "shared/name_tables.h"

namespace lumo {

// Where the runner is on the road: what the runner's per-step query returns.
struct SplineSamplePoint {
    glm::vec3 Position{0.0f};
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// A road track that cannot be built. `eventIndex` is the road event at fault (its index in the
// track), when there is one.
class RoadError : public std::runtime_error {
public:
    RoadError(std::string message, std::optional<std::size_t> eventIndex, std::optional<std::string> field = {})
        : std::runtime_error(std::move(message)), eventIndex_(eventIndex), field_(std::move(field)) {}
    const std::optional<std::size_t>& eventIndex() const { return eventIndex_; }
    // The event's field at fault, when one is.
    const std::optional<std::string>& field() const { return field_; }

private:
    std::optional<std::size_t> eventIndex_;
    std::optional<std::string> field_;
};

// `startVec` turned about the unit axis `nor` by `rotateNum` degrees (+90 about forward: up -> left).
glm::vec3 GetNorNum(const glm::vec3& startVec, const glm::vec3& nor, float rotateNum);

// Unit vector of a heading: "Z", "X" or "-X".
glm::vec3 HeadingVector(std::string_view straightDir);

engine::SplinePoint ToSplinePoint(const RoadSplinePoint& p);

// The runner's query: the blend of the two samples around `musicPercent` (clamped to 0..1).
// Allocates nothing. An empty list gives the origin.
SplineSamplePoint BlendSamples(std::span<const engine::SplineSample> samples, float musicPercent);
// The same over n samples that `at(k)` gives (a const engine::SplineSample&), asking only for the two used.
template <class At>
SplineSamplePoint BlendSamplesOf(std::size_t count, At&& at, float musicPercent);

// Samples of a curve at even percents, as RoadSampPoint makes them: how many there are, and the
// percent of each, so that any one can be made again alone, exactly as the whole list would have it.
struct EvenSampling {
    float count = 0.0f;     // steps between the first and the last sample
    std::size_t size = 0;   // samples: 0 for a curve without points
    double PercentOf(std::size_t k) const;
};

// Limits on the road a chart may ask for; a road track past them is refused (RoadError) before
// it costs memory or time. Real songs stay far below them.
inline constexpr std::size_t kMaxRoadEvents = 20'000;
inline constexpr float kMaxRunSeconds = 3.0f * 60.0f * 60.0f;  // the start of the last road event
// The curve may be longer than the music asks for (loops, drifts) by this factor and slack.
inline constexpr float kMaxRoadLengthFactor = 2.0f;
inline constexpr float kRoadLengthSlackSeconds = 100.0f;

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
    // A builder holding a road laid out before (by the chart's load); its rolls are drawn by
    // ResolveRolls.
    explicit RoadBuilder(RoadLayout layout, RandomSource random = {});
    virtual ~RoadBuilder() = default;
    RoadBuilder(const RoadBuilder&) = delete;
    RoadBuilder& operator=(const RoadBuilder&) = delete;

    // Length correction carried from one event to the next; set it before the build to start
    // from another value than 0.
    float RoadOffset = 0.0f;

    // Builds the road of `roadPoints` into `roadCurve` (its points are replaced) and writes
    // previousDis and nextDis into the events. Throws RoadError naming the event for a track that
    // builds no road, is out of time order, is over kMaxRoadEvents, has a run length that is not
    // positive or over kMaxRunSeconds, a road that outgrows its music (longer than
    // kMaxRoadLengthFactor times the run plus kRoadLengthSlackSeconds), or a curve that would head
    // along -Z.
    void CuntRoadInform(MusicPointList& roadPoints, engine::Spline& roadCurve);

    // Rolls are laid out facing one side and drawn later by ResolveRolls, so that the layout can
    // be made once for a chart and each run draws its own sides when its road is built.
    void DrawRollsLater(bool later) { _drawRollsLater = later; }
    // Draws the side of every roll still open, in track order, and turns its points.
    void ResolveRolls();
    // The control points into a curve of their own (its points are replaced).
    void BuildRoadCurve(engine::Spline& roadCurve) const;
    const RoadLayout& layout() const { return _layout; }

    // How many road tracks this process has laid out, for tests that count the work of a load.
    static std::uint64_t BuildCount();

    // The run-out road: from the last control point 1000 units on along the heading.
    void BuildEndRoad(engine::Spline& endCurve) const;

    // The road every 0.02 s of song time, the end road every PlayerSpeed x 0.02 units.
    void RoadSampPoint(const engine::Spline& roadCurve, const engine::Spline& endCurve,
                       std::vector<engine::SplineSample>& roadSamples,
                       std::vector<engine::SplineSample>& endSamples) const;
    // The road's samples of RoadSampPoint without making them (a three-hour road has 540 000),
    // and its end road's samples alone.
    EvenSampling RoadSampling(const engine::Spline& roadCurve) const;
    void EndRoadSampPoint(const engine::Spline& endCurve, std::vector<engine::SplineSample>& endSamples) const;

    float playerSpeed() const { return _layout.playerSpeed; }
    float MusicTime() const { return _layout.MusicTime; }
    const std::vector<RoadSplinePoint>& splinePointList() const { return _layout.splinePointList; }
    const std::vector<PercentPoint>& percentPoints() const { return _layout.percentPoints; }
    // Consecutive pairs of percent points: the clip range of each road surface piece.
    std::vector<std::pair<float, float>> SurfacePieces() const;
    const std::vector<MusicPoint>& playerJumpRoadPoint() const { return _layout.playerJumpRoadPoint; }
    const std::vector<MusicPoint>& breakMusicPoints() const { return _layout.breakMusicPoints; }
    const std::vector<RoadEventRecord>& eventRecords() const { return _layout.eventRecords; }
    const std::string& straightDir() const { return _layout.straightDir; }
    float roadLength() const { return _layout.roadLength; }
    float targetLength() const { return _layout.targetLength; }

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
    void CheckTrack(const MusicPointList& roadPoints) const;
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

    RandomSource _random;
    RoadLayout _layout;
    std::optional<RoadSplinePoint> _lastRoadSplinePoint;
    bool _drawRollsLater = false;
};

template <class At>
SplineSamplePoint BlendSamplesOf(std::size_t count, At&& at, float musicPercent) {
    const int n = static_cast<int>(count);
    if (n == 0) return {};
    if (n == 1) {
        const engine::SplineSample& only = at(std::size_t{0});
        return {only.position, only.rotation};
    }
    const float p = engine::math::Clamp01(musicPercent);
    const int a = std::clamp(static_cast<int>(static_cast<float>(n - 1) * p), 0, n - 1);
    const int b = std::clamp(a + 1, 0, n - 1);
    const float last = static_cast<float>(n - 1);
    const float f = engine::math::InverseLerp(static_cast<float>(a) / last, static_cast<float>(b) / last, p);
    // Copies: asking for the second may remake what the first was read from.
    const engine::SplineSample sa = at(static_cast<std::size_t>(a));
    const engine::SplineSample sb = at(static_cast<std::size_t>(b));
    return {engine::math::Lerp(sa.position, sb.position, f), engine::math::Lerp(sa.rotation, sb.rotation, f)};
}

}  // namespace lumo
