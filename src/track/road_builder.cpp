/*
 * Turns the timed events of a road track into a spline whose length keeps pace with song time at
 * playerSpeed. CuntRoadInform checks the track, derives each event's distances, then has
 * BuildEvent append control points and measures the curve after every event; the gap between
 * wanted and measured length becomes RoadOffset, which the next shape takes up at its start.
 * ComputePercentPoints then marks out the surface pieces. Events have to be laid in order, since a
 * shape starts from the last point, heading and offset. BuildRoadCurve, BuildEndRoad and the
 * sampling methods work afterwards from what _layout holds.
 */
#include "track/road_builder.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <cmath>

#include <fmt/format.h>

#include "engine/math/math.h"
#include "engine/random/random.h"

namespace lumo {

namespace {

const glm::vec3 kForward(0.0f, 0.0f, 1.0f);
const glm::vec3 kRight(1.0f, 0.0f, 0.0f);
const glm::vec3 kUp(0.0f, 1.0f, 0.0f);
const glm::vec3 kDown(0.0f, -1.0f, 0.0f);
const glm::vec3 kBackward(0.0f, 0.0f, -1.0f);
constexpr float kPi = 3.1415927f;
constexpr float kSampleStep = 0.02f;  // seconds of song time between road samples
constexpr float kBankSeconds = 0.8f;
constexpr float kLoopDrift = 6.0f;     // sideways per quarter of a loop
constexpr float kEndRoadLength = 1000.0f;

enum class Shape { None, Straight, Wave, Roll, Loop, BankLeft, BankRight, CurveLeft, CurveRight };

Shape ShapeOf(std::string_view tag) {
    if (tag == RoadPointTag::Road_Reset || tag == RoadPointTag::Road_Jump || tag == RoadPointTag::Road_Break)
        return Shape::Straight;
    if (tag == RoadPointTag::Road_Wave) return Shape::Wave;
    if (tag == RoadPointTag::Road_Ang360) return Shape::Roll;
    if (tag == RoadPointTag::Road_Ring360) return Shape::Loop;
    if (tag == RoadPointTag::Road_Ang90L) return Shape::BankLeft;
    if (tag == RoadPointTag::Road_Ang90R) return Shape::BankRight;
    if (tag == RoadPointTag::Road_TurnL) return Shape::CurveLeft;
    if (tag == RoadPointTag::Road_TurnR) return Shape::CurveRight;
    return Shape::None;
}

// Samples at k / count for k = 0, 1, ... while k <= count; a curve of no extent gets one sample.
EvenSampling SamplingOf(const engine::Spline& curve, float count) {
    EvenSampling s{count, 0};
    if (curve.pointCount() == 0) return s;
    // An infinite count would keep the loop below from ending. Zero, negative and NaN counts land
    // here as well and give the one sample at the start.
    if (!(count > 0.0f) || !std::isfinite(count)) {
        s.size = 1;
        return s;
    }
    // A count of 10.5 gives k = 0 to 10, so 11 samples, the last at 10 / 10.5 = 0.952 rather than
    // at the curve's end.
    for (int k = 0; static_cast<float>(k) <= count; ++k) ++s.size;
    return s;
}

// The whole list, each sample made as a road's window makes it again alone.
void SampleEvenly(const engine::Spline& curve, float count, std::vector<engine::SplineSample>& out) {
    const EvenSampling sampling = SamplingOf(curve, count);
    out.clear();
    out.reserve(sampling.size);
    for (std::size_t k = 0; k < sampling.size; ++k) out.push_back(curve.Evaluate(sampling.PercentOf(k)));
}

}  // namespace

// Rodrigues' formula: turns startVec about the axis nor by rotateNum degrees. nor must have unit
// length, or the result is distorted. Up turned by 90 about forward gives (-1, 0, 0).
glm::vec3 GetNorNum(const glm::vec3& startVec, const glm::vec3& nor, float rotateNum) {
    const float t = rotateNum * engine::math::kDeg2Rad;
    const float c = std::cos(t), s = std::sin(t);
    return startVec * c + glm::cross(nor, startVec) * s + nor * glm::dot(nor, startVec) * (1.0f - c);
}

// "Z" and any other text mean forward. There is no vector for -Z, so Curve refuses a turn that
// would lead there.
glm::vec3 HeadingVector(std::string_view straightDir) {
    if (straightDir == "X") return kRight;
    if (straightDir == "-X") return -kRight;
    return kForward;
}

engine::SplinePoint ToSplinePoint(const RoadSplinePoint& p) {
    engine::SplinePoint s;
    s.position = p.Pos;
    // The names cross over: Tan2, which the shapes place at or behind the point, becomes tangent,
    // and Tan1, at or ahead of it, becomes tangent2. Both are positions in space, not offsets from
    // the point.
    s.tangent = p.Tan2;
    s.tangent2 = p.Tan1;
    s.normal = p.Nor;
    s.size = 1.0f;
    return s;
}

SplineSamplePoint BlendSamples(std::span<const engine::SplineSample> samples, float musicPercent) {
    return BlendSamplesOf(samples.size(), [&](std::size_t k) -> const engine::SplineSample& { return samples[k]; },
                          musicPercent);
}

double EvenSampling::PercentOf(std::size_t k) const {
    if (!(count > 0.0f) || !std::isfinite(count)) return 0.0;
    return static_cast<float>(k) / count;
}

namespace {
// Shared by all builders and raised before the track is checked, so builds that throw count too.
// Being atomic, it loses no count when builders run on several threads.
std::atomic<std::uint64_t> buildCount{0};
}  // namespace

RoadBuilder::RoadBuilder(float playerSpeed, RandomSource random)
    : _random(random ? std::move(random) : RandomSource([] { return engine::Random::Value(); })) {
    _layout.playerSpeed = playerSpeed;
}

RoadBuilder::RoadBuilder(RoadLayout layout, RandomSource random)
    : _random(random ? std::move(random) : RandomSource([] { return engine::Random::Value(); })),
      _layout(std::move(layout)) {
    RoadOffset = _layout.RoadOffset;
}

std::uint64_t RoadBuilder::BuildCount() { return buildCount.load(std::memory_order_relaxed); }

void RoadBuilder::CheckTrack(const MusicPointList& road) const {
    if (road.empty()) throw RoadError("the road track has no events", std::nullopt);
    if (road.size() > kMaxRoadEvents)
        throw RoadError(fmt::format("the road track has {} events, more than the {} a chart may have", road.size(),
                                    kMaxRoadEvents),
                        kMaxRoadEvents);
    // The road's length is song time, so it cannot go back in time.
    for (std::size_t i = 1; i < road.size(); ++i)
        if (road[i].startTime < road[i - 1].startTime)
            throw RoadError(fmt::format("starts at {} s, before the road event ahead of it ({} s); road events must be "
                                        "in time order",
                                        road[i].startTime, road[i - 1].startTime),
                            i, "startTime");
    const MusicPoint& last = road.back();
    if (!(last.startTime > 0.0f))
        throw RoadError(fmt::format("the run length is 0 s: the last road event (\"{}\") starts at 0 s", last.tag),
                        road.size() - 1, "startTime");
    if (last.startTime > kMaxRunSeconds)
        throw RoadError(fmt::format("the run would last {} s: the last road event starts after {} hours", last.startTime,
                                    kMaxRunSeconds / 3600.0f),
                        road.size() - 1, "startTime");
}

// At speed 10, a long press from 2 s to 5 s followed by an event at 6 s gives the first a nextDis
// of 30 and the second a previousDis of 10.
void RoadBuilder::ComputeDistances(MusicPointList& road) const {
    const float s = _layout.playerSpeed;
    const std::size_t n = road.size();
    for (std::size_t i = 0; i < n; ++i) {
        MusicPoint& p = road[i];
        if (i == 0) {
            p.previousDis = p.startTime * s;
        } else {
            const MusicPoint& before = road[i - 1];
            const float r = before.longPress ? before.endTime : before.startTime;
            p.previousDis = (p.startTime - r) * s;
        }
        if (i + 1 < n) p.nextDis = p.longPress ? (p.endTime - p.startTime) * s : (road[i + 1].startTime - p.startTime) * s;
    }
}

void RoadBuilder::CuntRoadInform(MusicPointList& road, engine::Spline& roadCurve) {
    buildCount.fetch_add(1, std::memory_order_relaxed);
    CheckTrack(road);
    // RoadOffset is not cleared for a new build, so the first event takes up whatever it holds;
    // startOffset records that value.
    _layout.startOffset = RoadOffset;
    _layout.MusicTime = road.back().startTime;
    ComputeDistances(road);

    _layout.straightDir = "Z";
    _lastRoadSplinePoint.reset();
    _layout.splinePointList.clear();
    _layout.rolls.clear();
    _layout.playerJumpRoadPoint.clear();
    _layout.breakMusicPoints.clear();
    _layout.eventRecords.clear();
    _layout.eventRecords.reserve(road.size());
    roadCurve.SetPoints({});
    roadCurve.SetSampleRate(SplineRate);

    // Past this the road has left the music behind (events that undo the length they ask for
    // double the road each time), and what is laid along it would grow without bound.
    const float maxLength =
        kMaxRoadLengthFactor * _layout.MusicTime * _layout.playerSpeed + kRoadLengthSlackSeconds * _layout.playerSpeed;
    std::size_t measured = 0;
    for (std::size_t i = 0; i < road.size(); ++i) {
        MusicPoint& point = road[i];
        const Shape shape = ShapeOf(point.tag);
        // A road that opens with a shaped segment starts from a point at the origin heading forward.
        if (shape != Shape::None && shape != Shape::Straight && !_lastRoadSplinePoint)
            AddPoint({glm::vec3(0.0f), kForward, -kForward, kUp});
        RoadEventRecord record;
        // Taken after the opening point, so that point belongs to no event. It still reaches the
        // curve, because measured has not yet counted it.
        record.firstPoint = _layout.splinePointList.size();
        Measured m;
        try {
            BuildEvent(point);
            m = MeasureRoad(roadCurve, _layout.splinePointList, measured, record.firstPoint);
        } catch (RoadError& e) {
            throw RoadError(e.what(), i, e.field());
        } catch (const std::invalid_argument& e) {
            // A control point the curve cannot take (not a finite number).
            throw RoadError(fmt::format("its road cannot be built: {}", e.what()), i);
        }
        record.pointCount = _layout.splinePointList.size() - record.firstPoint;
        measured = _layout.splinePointList.size();
        _layout.roadLength = m.length;
        // Positive when the road is too short for the music, negative when it is too long. Wanted
        // 300 and measured 296.5 gives 3.5, and the next shape starts 3.5 units further on.
        RoadOffset = _layout.targetLength - _layout.roadLength;
        if (!(_layout.roadLength <= maxLength) || !std::isfinite(RoadOffset))
            throw RoadError(fmt::format("the road is {} units long after it where the music asks for {} in all: its "
                                        "times undo the road laid before them",
                                        _layout.roadLength, _layout.MusicTime * _layout.playerSpeed),
                            i);

        if (record.pointCount > 0) record.lengthAtStart = m.lengthAtEventStart;
        record.lengthAfter = _layout.roadLength;
        record.targetLength = _layout.targetLength;
        record.roadOffset = RoadOffset;
        _layout.eventRecords.push_back(record);
    }
    if (_layout.splinePointList.empty())
        throw RoadError(fmt::format("the road track builds no road: none of its {} events has a road shape tag",
                                    road.size()),
                        std::nullopt);
    _layout.RoadOffset = RoadOffset;
    ComputePercentPoints();
}

// Settles the rolls laid while _drawRollsLater was set. Only the normals of a roll's five points
// change, so positions and handles stay as measured. It has to run before BuildRoadCurve, which
// copies those normals into the curve.
void RoadBuilder::ResolveRolls() {
    for (const RollSpan& roll : _layout.rolls) {
        const float step = _random() > 0.5f ? -90.0f : 90.0f;
        for (int f = 0; f < 5; ++f)
            _layout.splinePointList.at(roll.firstPoint + static_cast<std::size_t>(f)).Nor =
                GetNorNum(kUp, roll.heading, static_cast<float>(f) * step);
    }
    _layout.rolls.clear();
}

void RoadBuilder::BuildRoadCurve(engine::Spline& roadCurve) const {
    std::vector<engine::SplinePoint> points;
    points.reserve(_layout.splinePointList.size());
    for (const RoadSplinePoint& p : _layout.splinePointList) points.push_back(ToSplinePoint(p));
    roadCurve.SetPoints({});
    roadCurve.SetSampleRate(SplineRate);
    roadCurve.SetPoints(points);
    // The road's curve is kept for the run: a 3-hour road's tables are 26 MB, 11 MB of it room.
    roadCurve.ReleaseSpareRoom();
}

RoadBuilder::Measured RoadBuilder::MeasureRoad(engine::Spline& curve, std::span<const RoadSplinePoint> points,
                                               std::size_t measuredCount, std::size_t eventFirst) {
    Measured m;
    auto append = [&](std::size_t from, std::size_t to) {
        if (from >= to) return;
        std::vector<engine::SplinePoint> added;
        added.reserve(to - from);
        for (std::size_t k = from; k < to; ++k) added.push_back(ToSplinePoint(points[k]));
        curve.AppendPoints(added);
    };
    // Appending in two steps lets the curve be measured when it ends at the event's first point,
    // then again with the whole event on it. With 12 points measured and an event of 5, point 12
    // goes on, the length is taken, then 13 to 16 follow.
    if (eventFirst < points.size()) {
        append(measuredCount, eventFirst + 1);
        m.lengthAtEventStart = static_cast<float>(curve.Length());
        append(eventFirst + 1, points.size());
    } else {
        append(measuredCount, points.size());
    }
    curve.Rebuild();
    m.length = static_cast<float>(curve.Length());
    return m;
}

void RoadBuilder::BuildEvent(MusicPoint& point) {
    switch (ShapeOf(point.tag)) {
        case Shape::Straight:
            if (point.tag == RoadPointTag::Road_Jump) _layout.playerJumpRoadPoint.push_back(point);
            if (point.tag == RoadPointTag::Road_Break) _layout.breakMusicPoints.push_back(point);
            Straight(point);
            break;
        case Shape::Wave: Wave(point); break;
        case Shape::Roll: Roll(point); break;
        case Shape::Loop: Loop(point); break;
        case Shape::BankLeft: Bank(point, Direction::Left); break;
        case Shape::BankRight: Bank(point, Direction::Right); break;
        case Shape::CurveLeft: Curve(point, Direction::Left); break;
        case Shape::CurveRight: Curve(point, Direction::Right); break;
        case Shape::None: break;
    }
}

// Shapes add points through here, which keeps _lastRoadSplinePoint, the next shape's start, equal
// to the end of the list.
void RoadBuilder::AddPoint(const RoadSplinePoint& p) {
    _layout.splinePointList.push_back(p);
    _lastRoadSplinePoint = p;
}

// Needs a last point; CuntRoadInform puts one at the origin before a road that opens with a shaped
// event. From z = 100 heading Z, a previousDis of 20 and a RoadOffset of -1.5 give z = 118.5.
glm::vec3 RoadBuilder::StartPoint(const MusicPoint& point) {
    return _lastRoadSplinePoint->Pos + HeadingVector(_layout.straightDir) * (point.previousDis + RoadOffset);
}

void RoadBuilder::Straight(const MusicPoint& point) {
    // The road length wanted once this event is laid. CuntRoadInform sets the measured length
    // against it to get the next RoadOffset.
    _layout.targetLength = point.endTime * _layout.playerSpeed;
    const glm::vec3 h = HeadingVector(_layout.straightDir);
    glm::vec3 p0 = _lastRoadSplinePoint ? _lastRoadSplinePoint->Pos : glm::vec3(0.0f);
    p0 = p0 + h * RoadOffset;
    // A long press gets two points, other events a single one. With previousDis 20, nextDis 30 and
    // no offset, a long press puts points 20 and 50 units past the last.
    const int count = point.longPress ? 2 : 1;
    const float e = point.longPress ? point.nextDis : 0.0f;
    for (int i = 0; i < count; ++i) {
        RoadSplinePoint rp;
        if (point.previousDis > 0.0f) {
            rp.Pos = p0 + h * (point.previousDis + e * static_cast<float>(i));
            rp.Tan1 = rp.Pos + h;
            rp.Tan2 = rp.Pos - h;
        } else {
            // Handles along forward whatever the heading.
            rp.Pos = p0;
            rp.Tan1 = p0 + kForward;
            rp.Tan2 = p0 - kForward;
        }
        rp.Nor = kUp;
        AddPoint(rp);
    }
}

void RoadBuilder::Wave(const MusicPoint& point) {
    _layout.targetLength = point.endTime * _layout.playerSpeed;
    const glm::vec3 h = HeadingVector(_layout.straightDir);
    const glm::vec3 p = StartPoint(point);
    // Five points a quarter of the stretch apart swing between -a and a. For nextDis 80 that is
    // every 20 units, at heights -1, 1, -1, 1, -1.
    const float d = point.nextDis * 0.25f;
    const float a = point.nextDis / 80.0f;
    for (int f = 0; f < 5; ++f) {
        RoadSplinePoint rp;
        rp.Pos = p + h * d * static_cast<float>(f);
        rp.Pos.y = f % 2 == 0 ? -a : a;  // absolute heights
        rp.Tan1 = rp.Pos + h * d / 2.0f;
        rp.Tan2 = rp.Pos - h * d / 2.0f;
        rp.Nor = kUp;
        // The handles facing out of the event are drawn in to their points, so the wave's slope is
        // not carried into the segments that join it to its neighbours.
        if (f == 0) rp.Tan2 = rp.Pos;
        if (f == 4) rp.Tan1 = rp.Pos;
        AddPoint(rp);
    }
}

void RoadBuilder::Roll(const MusicPoint& point) {
    _layout.targetLength = point.endTime * _layout.playerSpeed;
    const glm::vec3 h = HeadingVector(_layout.straightDir);
    const glm::vec3 p = StartPoint(point);
    const float q = point.nextDis * 0.25f;
    // Drawn now, or by the run that builds this layout's road (ResolveRolls), in the same order.
    const float step = _drawRollsLater ? -90.0f : _random() > 0.5f ? -90.0f : 90.0f;
    // Recorded before the loop adds points, so the index is that of the roll's first point. The
    // normals laid with -90 stand until ResolveRolls draws.
    if (_drawRollsLater) _layout.rolls.push_back({_layout.splinePointList.size(), h});
    for (int f = 0; f < 5; ++f) {
        RoadSplinePoint rp;
        rp.Pos = p + h * q * static_cast<float>(f);
        rp.Tan1 = rp.Pos + h * q / 2.0f;
        rp.Tan2 = rp.Pos - h * q / 2.0f;
        // The five normals stand at 0, 90, 180, 270 and 360 degrees, so the road leaves the roll
        // as upright as it entered.
        rp.Nor = GetNorNum(kUp, h, static_cast<float>(f) * step);
        if (f == 0) rp.Tan2 = rp.Pos;
        if (f == 4) rp.Tan1 = rp.Pos;
        AddPoint(rp);
    }
}

void RoadBuilder::Loop(const MusicPoint& point) {
    _layout.targetLength = point.endTime * _layout.playerSpeed;
    const glm::vec3 h = HeadingVector(_layout.straightDir);
    const glm::vec3 p = StartPoint(point);
    // The stretch's length is taken as one full circle, 2 * pi * r: 62.8 units give a radius of
    // 10.
    const float r = (point.endTime - point.startTime) * _layout.playerSpeed * 0.5f / kPi;
    // The sideways drift goes to +X on a Z heading and to -Z on both X and -X. It keeps the way
    // out from running into the way in.
    const glm::vec3 g = _layout.straightDir == "Z" ? kRight : kBackward;
    const float side = kLoopDrift / 4.0f;
    const float half = r / 2.0f;

    RoadSplinePoint p0{p, p + h * half, p, kUp};
    RoadSplinePoint p1;
    p1.Pos = p + h * r + kUp * r + g * kLoopDrift;
    p1.Tan1 = p1.Pos + kUp * half + g * side;
    p1.Tan2 = p1.Pos - kUp * half - g * side;
    // Normals point in towards the loop's axis: backward on the way up, down at the top, forward
    // on the way down.
    p1.Nor = -h;
    RoadSplinePoint p2;
    p2.Pos = p + kUp * (2.0f * r) + g * (2.0f * kLoopDrift);
    p2.Tan1 = p2.Pos - h * half + g * side;
    p2.Tan2 = p2.Pos + h * half - g * side;
    p2.Nor = kDown;
    RoadSplinePoint p3;
    p3.Pos = p - h * r + kUp * r + g * (3.0f * kLoopDrift);
    p3.Tan1 = p3.Pos - kUp * half + g * side;
    p3.Tan2 = p3.Pos + kUp * half - g * side;
    p3.Nor = h;
    RoadSplinePoint p4;
    // The loop gains no ground along the heading: its exit lies 4 * 6 = 24 units to the side of
    // its entry, at the same height.
    p4.Pos = p + g * (4.0f * kLoopDrift);
    p4.Tan1 = p4.Pos;
    p4.Tan2 = p4.Pos - h * half;
    p4.Nor = kUp;
    for (const RoadSplinePoint& rp : {p0, p1, p2, p3, p4}) AddPoint(rp);
}

void RoadBuilder::Bank(const MusicPoint& point, Direction side) {
    _layout.targetLength = point.endTime * _layout.playerSpeed;
    const glm::vec3 h = HeadingVector(_layout.straightDir);
    const glm::vec3 p = StartPoint(point);
    const float b = kBankSeconds * _layout.playerSpeed;
    // b is the distance for tilting in and again for tilting out; m is the fully tilted part
    // between. At speed 10 and nextDis 50, b is 8 and m is 34.
    const float m = point.nextDis - 2.0f * b;
    const float angle = side == Direction::Left ? -90.0f : 90.0f;
    const glm::vec3 tilted = GetNorNum(kUp, h, angle);

    RoadSplinePoint p0{p, p + h * (b / 2.0f), p, kUp};
    RoadSplinePoint p1;
    p1.Pos = p + h * b;
    p1.Tan1 = p1.Pos + h * (m / 2.0f);
    p1.Tan2 = p1.Pos - h * (b / 2.0f);
    p1.Nor = tilted;
    RoadSplinePoint p2;
    p2.Pos = p + h * (point.nextDis - b);
    p2.Tan1 = p2.Pos + h * (b / 2.0f);
    p2.Tan2 = p2.Pos - h * (m / 2.0f);
    p2.Nor = tilted;
    RoadSplinePoint p3;
    p3.Pos = p + h * point.nextDis;
    p3.Tan1 = p3.Pos;
    p3.Tan2 = p3.Pos - h * (b / 2.0f);
    p3.Nor = kUp;
    for (const RoadSplinePoint& rp : {p0, p1, p2, p3}) AddPoint(rp);
}

void RoadBuilder::Curve(const MusicPoint& point, Direction side) {
    _layout.targetLength = point.endTime * _layout.playerSpeed;
    const glm::vec3 h = HeadingVector(_layout.straightDir);
    // Radius of the quarter circle whose arc is nextDis: an arc of 157 gives about 100. The spline
    // only comes near that arc, and the difference in length goes into RoadOffset.
    const float j = point.nextDis * 2.0f / kPi;

    RoadSplinePoint first;
    first.Pos = _lastRoadSplinePoint->Pos + h * (RoadOffset + point.previousDis);
    first.Tan2 = first.Pos;
    first.Tan1 = first.Pos + h * (j / 2.0f);
    first.Nor = kUp;
    AddPoint(first);

    std::string next;
    // A right turn leads from Z to X and from -X to Z, a left turn from Z to -X and from X to Z.
    // The other two would lead to -Z and leave next empty.
    if (side == Direction::Right) {
        if (_layout.straightDir == "Z") next = "X";
        else if (_layout.straightDir == "-X") next = "Z";
    } else {
        if (_layout.straightDir == "Z") next = "-X";
        else if (_layout.straightDir == "X") next = "Z";
    }
    if (next.empty()) throw RoadError(fmt::format("出现-Z方向{}{}", point.tag, point.startTime), std::nullopt);

    const glm::vec3 n = HeadingVector(next);
    const glm::vec3 b = first.Pos + h * RoadOffset;  // the correction applies once more here
    RoadSplinePoint second;
    second.Pos = b + h * j + n * j;
    second.Tan1 = second.Pos;
    second.Tan2 = second.Pos - n * (j / 2.0f);
    second.Nor = kUp;
    AddPoint(second);
    _layout.straightDir = next;
}

void RoadBuilder::ComputePercentPoints() {
    const float t = _layout.MusicTime;
    auto fraction = [t](float time) { return t > 0.0f ? time / t : 0.0f; };
    _layout.percentPoints.clear();
    // Marks go in as pairs of start and end. In a 120 s run, a break from 30 s to 36 s gives start
    // 0, end 0.25, start 0.3, end 1.
    _layout.percentPoints.push_back({0.0f, std::string(PercentPointType::start)});
    for (const MusicPoint& b : _layout.breakMusicPoints) {
        _layout.percentPoints.push_back({fraction(b.startTime), std::string(PercentPointType::end)});
        _layout.percentPoints.push_back({fraction(b.endTime), std::string(PercentPointType::start)});
    }
    _layout.percentPoints.push_back({1.0f, std::string(PercentPointType::end)});

    // No surface piece may cover a quarter of the run or more. With the road events in time order
    // (CheckTrack) every stretch lies within the run, so each gets four cuts at most.
    std::vector<float> cuts;
    for (std::size_t j = 0; j + 1 < _layout.percentPoints.size(); j += 2) {
        const float c = _layout.percentPoints[j].Num;
        const float b = _layout.percentPoints[j + 1].Num;
        // The stretch from 0.3 to 1 gives 0.7 * 4 = 2.8, so 2 cuts and three pieces of about
        // 0.233. A run without breaks gets 4 cuts and five pieces of 0.2.
        const int m = static_cast<int>((b - c) * 4.0f);
        for (int k = 1; k <= m; ++k) cuts.push_back(c + static_cast<float>(k) * (b - c) / static_cast<float>(m + 1));
    }
    for (float x : cuts) {
        _layout.percentPoints.push_back({x, std::string(PercentPointType::start)});
        _layout.percentPoints.push_back({x, std::string(PercentPointType::end)});
    }
    // At the same fraction a piece ends before the next one starts.
    std::stable_sort(_layout.percentPoints.begin(), _layout.percentPoints.end(), [](const PercentPoint& a, const PercentPoint& b) {
        if (a.Num != b.Num) return a.Num < b.Num;
        return a.Type == PercentPointType::end && b.Type != PercentPointType::end;
    });
}

// Takes neighbouring marks as pairs without looking at Type, so it depends on the sorting in
// ComputePercentPoints. Marks 0, 0.125, 0.125, 0.25 give the pieces 0 to 0.125 and 0.125 to 0.25.
std::vector<std::pair<float, float>> RoadBuilder::SurfacePieces() const {
    std::vector<std::pair<float, float>> pieces;
    for (std::size_t k = 0; k + 1 < _layout.percentPoints.size(); k += 2)
        pieces.emplace_back(_layout.percentPoints[k].Num, _layout.percentPoints[k + 1].Num);
    return pieces;
}

void RoadBuilder::BuildEndRoad(engine::Spline& endCurve) const {
    // Starting from the road's last control point joins the two curves without a gap. With no
    // points laid, the end road starts at the origin.
    const RoadSplinePoint q = _layout.splinePointList.empty() ? RoadSplinePoint{glm::vec3(0.0f), kForward, -kForward, kUp}
                                                       : _layout.splinePointList.back();
    const glm::vec3 e = q.Pos + HeadingVector(_layout.straightDir) * kEndRoadLength;
    const RoadSplinePoint end{e, e + kForward, e - kForward, kUp};
    const engine::SplinePoint points[2] = {ToSplinePoint(q), ToSplinePoint(end)};
    endCurve.SetPoints(points);
    endCurve.SetSampleRate(SplineRate);
    endCurve.Rebuild();
}

void RoadBuilder::RoadSampPoint(const engine::Spline& roadCurve, const engine::Spline& endCurve,
                                std::vector<engine::SplineSample>& roadSamples,
                                std::vector<engine::SplineSample>& endSamples) const {
    // One sample per 0.02 s: a 120 s run gives 6001, counting the one at 0.
    SampleEvenly(roadCurve, _layout.MusicTime / kSampleStep, roadSamples);
    EndRoadSampPoint(endCurve, endSamples);
}

void RoadBuilder::EndRoadSampPoint(const engine::Spline& endCurve, std::vector<engine::SplineSample>& endSamples) const {
    // The end road has no song time of its own, so its length at playerSpeed stands in: 1000 units
    // at speed 10 count as 100 s, about 5000 samples.
    SampleEvenly(endCurve, static_cast<float>(endCurve.Length()) / _layout.playerSpeed / kSampleStep, endSamples);
}

EvenSampling RoadBuilder::RoadSampling(const engine::Spline& roadCurve) const {
    // The same count as in RoadSampPoint, so PercentOf(k) here is the percent of entry k in its
    // list.
    return SamplingOf(roadCurve, _layout.MusicTime / kSampleStep);
}

}  // namespace lumo
