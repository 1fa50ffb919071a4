#include "track/road_builder.h"

#include <algorithm>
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
void SampleEvenly(const engine::Spline& curve, float count, std::vector<engine::SplineSample>& out) {
    out.clear();
    if (curve.pointCount() == 0) return;
    if (!(count > 0.0f) || !std::isfinite(count)) {
        out.push_back(curve.Evaluate(0.0));
        return;
    }
    out.reserve(static_cast<std::size_t>(count) + 1);
    for (int k = 0; static_cast<float>(k) <= count; ++k) out.push_back(curve.Evaluate(static_cast<float>(k) / count));
}

}  // namespace

glm::vec3 GetNorNum(const glm::vec3& startVec, const glm::vec3& nor, float rotateNum) {
    const float t = rotateNum * engine::math::kDeg2Rad;
    const float c = std::cos(t), s = std::sin(t);
    return startVec * c + glm::cross(nor, startVec) * s + nor * glm::dot(nor, startVec) * (1.0f - c);
}

glm::vec3 HeadingVector(std::string_view straightDir) {
    if (straightDir == "X") return kRight;
    if (straightDir == "-X") return -kRight;
    return kForward;
}

engine::SplinePoint ToSplinePoint(const RoadSplinePoint& p) {
    engine::SplinePoint s;
    s.position = p.Pos;
    s.tangent = p.Tan2;
    s.tangent2 = p.Tan1;
    s.normal = p.Nor;
    s.size = 1.0f;
    return s;
}

SplineSamplePoint BlendSamples(std::span<const engine::SplineSample> samples, float musicPercent) {
    const int n = static_cast<int>(samples.size());
    if (n == 0) return {};
    if (n == 1) return {samples[0].position, samples[0].rotation};
    const float p = engine::math::Clamp01(musicPercent);
    const int a = std::clamp(static_cast<int>(static_cast<float>(n - 1) * p), 0, n - 1);
    const int b = std::clamp(a + 1, 0, n - 1);
    const float last = static_cast<float>(n - 1);
    const float f = engine::math::InverseLerp(static_cast<float>(a) / last, static_cast<float>(b) / last, p);
    const engine::SplineSample& sa = samples[static_cast<std::size_t>(a)];
    const engine::SplineSample& sb = samples[static_cast<std::size_t>(b)];
    return {engine::math::Lerp(sa.position, sb.position, f), engine::math::Lerp(sa.rotation, sb.rotation, f)};
}

RoadBuilder::RoadBuilder(float playerSpeed, RandomSource random)
    : _playerSpeed(playerSpeed), _random(random ? std::move(random) : RandomSource([] { return engine::Random::Value(); })) {}

void RoadBuilder::ComputeDistances(MusicPointList& road) const {
    const float s = _playerSpeed;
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
    if (road.empty()) throw RoadError("the road track has no events", std::nullopt);
    _musicTime = road.back().startTime;
    ComputeDistances(road);

    _straightDir = "Z";
    _lastRoadSplinePoint.reset();
    _splinePointList.clear();
    _playerJumpRoadPoint.clear();
    _breakMusicPoints.clear();
    _eventRecords.clear();
    _eventRecords.reserve(road.size());
    roadCurve.SetPoints({});
    roadCurve.SetSampleRate(SplineRate);

    std::size_t measured = 0;
    for (std::size_t i = 0; i < road.size(); ++i) {
        MusicPoint& point = road[i];
        const Shape shape = ShapeOf(point.tag);
        // A road that opens with a shaped segment starts from a point at the origin heading forward.
        if (shape != Shape::None && shape != Shape::Straight && !_lastRoadSplinePoint)
            AddPoint({glm::vec3(0.0f), kForward, -kForward, kUp});
        RoadEventRecord record;
        record.firstPoint = _splinePointList.size();
        try {
            BuildEvent(point);
        } catch (RoadError& e) {
            throw RoadError(e.what(), i);
        }
        record.pointCount = _splinePointList.size() - record.firstPoint;

        const Measured m = MeasureRoad(roadCurve, _splinePointList, measured, record.firstPoint);
        measured = _splinePointList.size();
        _roadLength = m.length;
        RoadOffset = _targetLength - _roadLength;

        if (record.pointCount > 0) record.lengthAtStart = m.lengthAtEventStart;
        record.lengthAfter = _roadLength;
        record.targetLength = _targetLength;
        record.roadOffset = RoadOffset;
        _eventRecords.push_back(record);
    }
    if (_splinePointList.empty())
        throw RoadError(fmt::format("the road track builds no road: none of its {} events has a road shape tag",
                                    road.size()),
                        std::nullopt);
    ComputePercentPoints();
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
            if (point.tag == RoadPointTag::Road_Jump) _playerJumpRoadPoint.push_back(point);
            if (point.tag == RoadPointTag::Road_Break) _breakMusicPoints.push_back(point);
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

void RoadBuilder::AddPoint(const RoadSplinePoint& p) {
    _splinePointList.push_back(p);
    _lastRoadSplinePoint = p;
}

glm::vec3 RoadBuilder::StartPoint(const MusicPoint& point) {
    return _lastRoadSplinePoint->Pos + HeadingVector(_straightDir) * (point.previousDis + RoadOffset);
}

void RoadBuilder::Straight(const MusicPoint& point) {
    _targetLength = point.endTime * _playerSpeed;
    const glm::vec3 h = HeadingVector(_straightDir);
    glm::vec3 p0 = _lastRoadSplinePoint ? _lastRoadSplinePoint->Pos : glm::vec3(0.0f);
    p0 = p0 + h * RoadOffset;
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
    _targetLength = point.endTime * _playerSpeed;
    const glm::vec3 h = HeadingVector(_straightDir);
    const glm::vec3 p = StartPoint(point);
    const float d = point.nextDis * 0.25f;
    const float a = point.nextDis / 80.0f;
    for (int f = 0; f < 5; ++f) {
        RoadSplinePoint rp;
        rp.Pos = p + h * d * static_cast<float>(f);
        rp.Pos.y = f % 2 == 0 ? -a : a;  // absolute heights
        rp.Tan1 = rp.Pos + h * d / 2.0f;
        rp.Tan2 = rp.Pos - h * d / 2.0f;
        rp.Nor = kUp;
        if (f == 0) rp.Tan2 = rp.Pos;
        if (f == 4) rp.Tan1 = rp.Pos;
        AddPoint(rp);
    }
}

void RoadBuilder::Roll(const MusicPoint& point) {
    _targetLength = point.endTime * _playerSpeed;
    const glm::vec3 h = HeadingVector(_straightDir);
    const glm::vec3 p = StartPoint(point);
    const float q = point.nextDis * 0.25f;
    const float step = _random() > 0.5f ? -90.0f : 90.0f;
    for (int f = 0; f < 5; ++f) {
        RoadSplinePoint rp;
        rp.Pos = p + h * q * static_cast<float>(f);
        rp.Tan1 = rp.Pos + h * q / 2.0f;
        rp.Tan2 = rp.Pos - h * q / 2.0f;
        rp.Nor = GetNorNum(kUp, h, static_cast<float>(f) * step);
        if (f == 0) rp.Tan2 = rp.Pos;
        if (f == 4) rp.Tan1 = rp.Pos;
        AddPoint(rp);
    }
}

void RoadBuilder::Loop(const MusicPoint& point) {
    _targetLength = point.endTime * _playerSpeed;
    const glm::vec3 h = HeadingVector(_straightDir);
    const glm::vec3 p = StartPoint(point);
    const float r = (point.endTime - point.startTime) * _playerSpeed * 0.5f / kPi;
    const glm::vec3 g = _straightDir == "Z" ? kRight : kBackward;
    const float side = kLoopDrift / 4.0f;
    const float half = r / 2.0f;

    RoadSplinePoint p0{p, p + h * half, p, kUp};
    RoadSplinePoint p1;
    p1.Pos = p + h * r + kUp * r + g * kLoopDrift;
    p1.Tan1 = p1.Pos + kUp * half + g * side;
    p1.Tan2 = p1.Pos - kUp * half - g * side;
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
    p4.Pos = p + g * (4.0f * kLoopDrift);
    p4.Tan1 = p4.Pos;
    p4.Tan2 = p4.Pos - h * half;
    p4.Nor = kUp;
    for (const RoadSplinePoint& rp : {p0, p1, p2, p3, p4}) AddPoint(rp);
}

void RoadBuilder::Bank(const MusicPoint& point, Direction side) {
    _targetLength = point.endTime * _playerSpeed;
    const glm::vec3 h = HeadingVector(_straightDir);
    const glm::vec3 p = StartPoint(point);
    const float b = kBankSeconds * _playerSpeed;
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
    _targetLength = point.endTime * _playerSpeed;
    const glm::vec3 h = HeadingVector(_straightDir);
    const float j = point.nextDis * 2.0f / kPi;

    RoadSplinePoint first;
    first.Pos = _lastRoadSplinePoint->Pos + h * (RoadOffset + point.previousDis);
    first.Tan2 = first.Pos;
    first.Tan1 = first.Pos + h * (j / 2.0f);
    first.Nor = kUp;
    AddPoint(first);

    std::string next;
    if (side == Direction::Right) {
        if (_straightDir == "Z") next = "X";
        else if (_straightDir == "-X") next = "Z";
    } else {
        if (_straightDir == "Z") next = "-X";
        else if (_straightDir == "X") next = "Z";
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
    _straightDir = next;
}

void RoadBuilder::ComputePercentPoints() {
    const float t = _musicTime;
    auto fraction = [t](float time) { return t > 0.0f ? time / t : 0.0f; };
    _percentPoints.clear();
    _percentPoints.push_back({0.0f, std::string(PercentPointType::start)});
    for (const MusicPoint& b : _breakMusicPoints) {
        _percentPoints.push_back({fraction(b.startTime), std::string(PercentPointType::end)});
        _percentPoints.push_back({fraction(b.endTime), std::string(PercentPointType::start)});
    }
    _percentPoints.push_back({1.0f, std::string(PercentPointType::end)});

    // No surface piece may cover a quarter of the run or more.
    std::vector<float> cuts;
    for (std::size_t j = 0; j + 1 < _percentPoints.size(); j += 2) {
        const float c = _percentPoints[j].Num;
        const float b = _percentPoints[j + 1].Num;
        const int m = static_cast<int>((b - c) * 4.0f);
        for (int k = 1; k <= m; ++k) cuts.push_back(c + static_cast<float>(k) * (b - c) / static_cast<float>(m + 1));
    }
    for (float x : cuts) {
        _percentPoints.push_back({x, std::string(PercentPointType::start)});
        _percentPoints.push_back({x, std::string(PercentPointType::end)});
    }
    // At the same fraction a piece ends before the next one starts.
    std::stable_sort(_percentPoints.begin(), _percentPoints.end(), [](const PercentPoint& a, const PercentPoint& b) {
        if (a.Num != b.Num) return a.Num < b.Num;
        return a.Type == PercentPointType::end && b.Type != PercentPointType::end;
    });
}

std::vector<std::pair<float, float>> RoadBuilder::SurfacePieces() const {
    std::vector<std::pair<float, float>> pieces;
    for (std::size_t k = 0; k + 1 < _percentPoints.size(); k += 2)
        pieces.emplace_back(_percentPoints[k].Num, _percentPoints[k + 1].Num);
    return pieces;
}

void RoadBuilder::BuildEndRoad(engine::Spline& endCurve) const {
    const RoadSplinePoint q = _splinePointList.empty() ? RoadSplinePoint{glm::vec3(0.0f), kForward, -kForward, kUp}
                                                       : _splinePointList.back();
    const glm::vec3 e = q.Pos + HeadingVector(_straightDir) * kEndRoadLength;
    const RoadSplinePoint end{e, e + kForward, e - kForward, kUp};
    const engine::SplinePoint points[2] = {ToSplinePoint(q), ToSplinePoint(end)};
    endCurve.SetPoints(points);
    endCurve.SetSampleRate(SplineRate);
    endCurve.Rebuild();
}

void RoadBuilder::RoadSampPoint(const engine::Spline& roadCurve, const engine::Spline& endCurve,
                                std::vector<engine::SplineSample>& roadSamples,
                                std::vector<engine::SplineSample>& endSamples) const {
    SampleEvenly(roadCurve, _musicTime / kSampleStep, roadSamples);
    SampleEvenly(endCurve, static_cast<float>(endCurve.Length()) / _playerSpeed / kSampleStep, endSamples);
}

}  // namespace lumo
