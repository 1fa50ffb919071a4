#include "track/road_ctr.h"

#include <cmath>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/math/math.h"
#include "run/game_controller.h"

namespace lumo {

namespace {

const std::vector<RoadSplinePoint> kNoPoints;
const std::vector<PercentPoint> kNoPercents;

engine::SplineComputer* RequiredCurve(engine::Node* root, std::string_view path) {
    engine::Node* n = root->Find(path);
    engine::SplineComputer* curve = n ? n->GetComponent<engine::SplineComputer>() : nullptr;
    if (!curve)
        throw std::runtime_error("game scene: \"" + std::string(path) + "\" under \"" + root->name() +
                                 "\" needs a SplineComputer");
    return curve;
}

}  // namespace

void RoadCtr::Fields(engine::FieldVisitor& v) {
    JumpCurve.Fields(v, "JumpCurve");
    v.Field("RoadOffset", RoadOffset);
}

float RoadCtr::PlayerSpeed() const {
    auto* gc = _gameController.get();
    return gc ? gc->PlayerSpeed : 100.0f;
}

void RoadCtr::FindCurves() {
    engine::Node* game3D = nullptr;
    if (auto* gc = _gameController.get()) game3D = gc->Game3D.get();
    if (!game3D) game3D = node()->Find("Game_3D");
    if (!game3D) throw std::runtime_error("game scene: the road needs \"Game_3D\" under \"" + node()->name() + "\"");
    _roadSplineComputer = RequiredCurve(game3D, "Spline/roadSpline");
    _startRoadSpline = RequiredCurve(game3D, "Spline/startRoadSpline");
    _endroadSpline = RequiredCurve(game3D, "Spline/endroadSpline");
}

void RoadCtr::Init(std::function<void()> callback) {
    _passBreakRoad = 0;
    _gameController = GetComponent<GameController>();
    if (auto* gc = _gameController.get(); gc && gc->IsRePlay) {
        // The first build stays; only a surface hidden by a switch comes back.
        SetRoadActive(true);
        if (callback) callback();
        return;
    }
    FindCurves();
    _buildError.clear();
    if (!RoadPointList || RoadPointList->empty()) {
        _buildError = "the road track has no events";
        spdlog::error("road: {}", _buildError);
        return;
    }
    MusicTime = RoadPointList->back().startTime;
    if (auto* gc = _gameController.get()) gc->MusicDurationTime = MusicTime;

    _builder = std::make_unique<RoadBuilder>(PlayerSpeed());
    _builder->RoadOffset = RoadOffset;
    try {
        _builder->CuntRoadInform(*RoadPointList, _roadSplineComputer->spline());
    } catch (const RoadError& e) {
        // A chart the road cannot follow: the run is not set up, and the game says why.
        _buildError = e.what();
        if (e.eventIndex()) spdlog::error("road: event {}: {}", *e.eventIndex(), _buildError);
        else spdlog::error("road: {}", _buildError);
        return;
    }
    RoadOffset = _builder->RoadOffset;
    _builder->BuildEndRoad(_endroadSpline->spline());
    _builder->RoadSampPoint(_roadSplineComputer->spline(), _endroadSpline->spline(), _roadSplineSampleList,
                            EndRoadSplineSampleList);

    WaitFixedUpdateTimeToDo(0.1f, [this, callback = std::move(callback)] {
        _jumpRoadList.clear();
        for (std::size_t j = 0; j < _builder->playerJumpRoadPoint().size(); ++j)
            _jumpRoadList.push_back(JumpRampLayout::Draw());
        if (callback) callback();
        isInit = true;
    });
}

void RoadCtr::SetRoadActive(bool active) {
    _roadActive = active;
    for (const auto& piece : _roadList)
        if (engine::Node* n = piece.get()) n->SetActive(active);
}

void RoadCtr::CreatePip(const MusicPoint& point) {
    if (_pipPoint) return;
    // A copy: the pipe keeps its stretch even if the chart's list is refilled on a later song.
    _pipPoint = point;
}

const std::vector<RoadSplinePoint>& RoadCtr::splinePointList() const {
    return _builder ? _builder->splinePointList() : kNoPoints;
}

const std::vector<PercentPoint>& RoadCtr::percentPoints() const {
    return _builder ? _builder->percentPoints() : kNoPercents;
}

engine::SplineSample RoadCtr::RoadAt(float percent) const {
    const engine::SplineComputer* curve = _roadSplineComputer.get();
    if (!curve || curve->spline().pointCount() == 0) return {};
    return curve->Evaluate(percent);
}

SplineSamplePoint RoadCtr::GetSamplePoint(float musicPercent) const {
    return BlendSamples(_roadSplineSampleList, musicPercent);
}

engine::SplineSample RoadCtr::GetSceneTempoSampPoint(float time) const {
    return RoadAt(PercentOf(time));
}

std::vector<engine::SplineSample> RoadCtr::GetTempoSamplePoint(const MusicPointList& tempoPointList) const {
    std::vector<engine::SplineSample> samples;
    samples.reserve(tempoPointList.size());
    for (const MusicPoint& p : tempoPointList)
        samples.push_back(RoadAt(PercentOf(p.startTime + _tempoDtTime)));
    return samples;
}

std::vector<engine::SplineSample> RoadCtr::GetTempoSamplePoint(const MusicPoint& musicPoint) const {
    const int n = engine::math::RoundToInt((musicPoint.endTime - musicPoint.startTime) / 0.1f);
    std::vector<engine::SplineSample> samples;
    if (n <= 0) return samples;
    samples.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        samples.push_back(
            RoadAt(PercentOf(musicPoint.startTime + static_cast<float>(k) * 0.1f)));
    return samples;
}

const MusicPoint& RoadCtr::JumpPoint(int jumpTimes) const {
    if (!_builder || jumpTimes < 0 || static_cast<std::size_t>(jumpTimes) >= _builder->playerJumpRoadPoint().size())
        throw std::out_of_range("road: there is no jump number " + std::to_string(jumpTimes));
    return _builder->playerJumpRoadPoint()[static_cast<std::size_t>(jumpTimes)];
}

const JumpRampLayout& RoadCtr::Ramp(int jumpTimes) const {
    if (jumpTimes < 0 || static_cast<std::size_t>(jumpTimes) >= _jumpRoadList.size())
        throw std::out_of_range("road: there is no jump ramp number " + std::to_string(jumpTimes));
    return _jumpRoadList[static_cast<std::size_t>(jumpTimes)];
}

glm::vec3 RoadCtr::GetTempoJumpPos(float startTime) const {
    glm::vec3 result(0.0f);
    if (!_builder) return result;
    const float t = startTime + _tempoDtTime;
    const auto& jumps = _builder->playerJumpRoadPoint();
    for (std::size_t j = 0; j < jumps.size(); ++j) {
        const float a = jumps[j].startTime, e = jumps[j].endTime;
        if (!(a - 1.0f <= t && t <= e + 0.5f)) continue;
        spdlog::debug("road: tile at {} s is near jump {}", startTime, j);
        const float x = j < _jumpRoadList.size() ? _jumpRoadList[j].TempoX : 0.0f;
        const float y = (t < a || t > e)
                            ? 0.0f
                            : (e - a) * JumpCurve.Evaluate(engine::math::InverseLerp(a, e, t)) * PlayerSpeed();
        result = glm::vec3(x, y, 0.0f);
    }
    return result;
}

float RoadCtr::GetPlayerJumpPosY(int jumpTimes) const {
    const MusicPoint& jump = JumpPoint(jumpTimes);
    const float a = jump.startTime, e = jump.endTime;
    const auto* gc = _gameController.get();
    const float c = gc ? gc->MusicCurrentTime : 0.0f;
    return (e - a) * JumpCurve.Evaluate(engine::math::InverseLerp(a, e, c)) * PlayerSpeed();
}

std::string_view RoadCtr::GetJumpRoadType(int jumpTimes) const { return Ramp(jumpTimes).Type; }

bool RoadCtr::CheckJumpRoadPos(int jumpTimes, float localPosX) const {
    return Ramp(jumpTimes).CheckJumpRoadPos(localPosX);
}

}  // namespace lumo
