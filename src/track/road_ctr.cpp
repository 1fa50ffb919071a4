#include "track/road_ctr.h"

#include <cmath>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/math/math.h"
#include "engine/spline/spline_mesh.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "track/break_line.h"
#include "track/game_percent.h"
#include "track/jump_road.h"
#include "track/pip_road.h"
#include "track/road.h"
#include "track/road_side.h"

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

engine::SplineMesh* RequiredMesh(engine::Node* piece) {
    auto* mesh = piece->GetComponent<engine::SplineMesh>();
    if (!mesh) throw std::runtime_error("road piece \"" + piece->name() + "\" needs a SplineMesh");
    return mesh;
}

template <class T>
T* RequiredPart(engine::Node* piece, const char* type) {
    auto* part = piece->GetComponent<T>();
    if (!part) throw std::runtime_error("road piece \"" + piece->name() + "\" needs a " + type);
    return part;
}

}  // namespace

void RoadCtr::Fields(engine::FieldVisitor& v) {
    JumpCurve.Fields(v, "JumpCurve");
    v.Field("RoadOffset", RoadOffset);
}

float RoadCtr::PlayerSpeed() const {
    const RunState* run = _run.get();
    return run ? run->playerSpeed() : 100.0f;
}

void RoadCtr::FindCurves() {
    engine::Node* game3D = node()->Find("Game_3D");
    if (!game3D) throw std::runtime_error("game scene: the road needs \"Game_3D\" under \"" + node()->name() + "\"");
    _roadSplineComputer = RequiredCurve(game3D, "Spline/roadSpline");
    _startRoadSpline = RequiredCurve(game3D, "Spline/startRoadSpline");
    _endroadSpline = RequiredCurve(game3D, "Spline/endroadSpline");
    engine::Node* road = game3D->Find("Road");
    if (!road) throw std::runtime_error("game scene: the road pieces need \"Road\" under \"" + game3D->name() + "\"");
    _roadRoot = road;
}

void RoadCtr::TakeTemplates() {
    auto& fabs = FabManager::Instance();
    _roadFab = fabs.GetFabByName(FolderLabel::GameFab, GameFabName::Road);
    _jumpRoadFab = fabs.GetFabByName(FolderLabel::GameFab, GameFabName::JumpRoad);
    _pipRoadFab = fabs.GetFabByName(FolderLabel::GameFab, GameFabName::PipRoad);
    _roadSideFab = fabs.GetFabByName(FolderLabel::GameFab, GameFabName::RoadSide);
    _gamePercentFab = fabs.GetFabByName(FolderLabel::GameFab, GameFabName::GamePercent);
    _breakLineFab = fabs.GetFabByName(FolderLabel::GameFab, GameFabName::BreakLine);
}

engine::Node* RoadCtr::MakePiece(const engine::Weak<engine::Node>& fab) const {
    if (!fab) throw std::runtime_error("road: a road piece template is gone from the template store");
    return fab->Instantiate(_roadRoot.get());
}

void RoadCtr::CreateRoad() {
    for (const auto& [from, to] : _builder->SurfacePieces()) {
        engine::Node* piece = MakePiece(_roadFab);
        RequiredPart<Road>(piece, "Road")->RoadCtr = this;
        engine::SplineMesh* mesh = RequiredMesh(piece);
        mesh->SetSpline(_roadSplineComputer.get());
        mesh->SetClipRange(from, to);
        _roadList.push_back(piece);
        CreateRoadSide(from, to);
    }
}

void RoadCtr::CreateRoadSide(float clipFrom, float clipTo) {
    struct Edge {
        float nodeRoll;
        glm::vec2 offset;
        float crossRoll;
    };
    static constexpr Edge kEdges[2] = {{-10.0f, {-17.0f, -22.0f}, -10.0f}, {0.0f, {17.0f, -20.0f}, 10.0f}};
    for (const Edge& e : kEdges) {
        engine::Node* piece = MakePiece(_roadSideFab);
        RequiredPart<RoadSide>(piece, "RoadSide")->RoadCtr = this;
        if (e.nodeRoll != 0.0f)
            piece->SetLocalRotation(piece->localRotation() * engine::math::Euler(0.0f, 0.0f, e.nodeRoll));
        engine::SplineMesh* mesh = RequiredMesh(piece);
        mesh->SetSpline(_roadSplineComputer.get());
        mesh->SetSourceRotation({-90.0f, 0.0f, 0.0f});
        mesh->SetOffset(e.offset);
        mesh->SetCrossRotation({0.0f, 0.0f, e.crossRoll});
        mesh->SetClipRange(clipFrom, clipTo);
        _roadSideList.push_back(piece);
    }
}

void RoadCtr::CreateStartRoad() {
    engine::Node* piece = MakePiece(_roadFab);
    RequiredPart<Road>(piece, "Road");
    engine::SplineMesh* mesh = RequiredMesh(piece);
    mesh->SetSpline(_startRoadSpline.get());
    mesh->SetClipRange(0.0, 1.0);
    _roadList.push_back(piece);
}

void RoadCtr::CreateEndRoad() {
    // The end road's curve was laid by the builder: from the last control point 1000 units on.
    engine::Node* piece = MakePiece(_roadFab);
    RequiredPart<Road>(piece, "Road");
    engine::SplineMesh* mesh = RequiredMesh(piece);
    mesh->SetSpline(_endroadSpline.get());
    mesh->SetClipRange(0.0, 1.0);
    _roadList.push_back(piece);
}

void RoadCtr::CreateJumpRoad() {
    spdlog::info("创建跳台");
    _jumpRoadList.clear();
    _jumpRoadNodes.clear();
    const float s = PlayerSpeed();
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    for (const MusicPoint& jump : _builder->playerJumpRoadPoint()) {
        const engine::SplineSample a = RoadAt(PercentOf(jump.startTime));
        const engine::SplineSample b = RoadAt(PercentOf(jump.startTime + 0.2f));
        engine::Node* piece = MakePiece(_jumpRoadFab);
        piece->SetPosition(a.position);
        const glm::vec3 facing = (b.position + up * JumpCurve.Evaluate(0.2f) * s) - a.position;
        piece->SetRotation(engine::math::LookRotation(facing, up));
        auto* ramp = RequiredPart<JumpRoad>(piece, "JumpRoad");
        ramp->Init();
        _jumpRoadList.push_back(ramp->layout());
        _jumpRoadNodes.push_back(piece);
    }
}

void RoadCtr::CreatePercentNum() {
    static constexpr float kPercents[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    _percentList.clear();
    for (int k = 0; k < 4; ++k) {
        const engine::SplineSample sample = RoadAt(kPercents[k]);
        engine::Node* piece = MakePiece(_gamePercentFab);
        piece->SetPositionAndRotation(sample.position + sample.up * 9.0f, sample.rotation);
        RequiredPart<GamePercent>(piece, "GamePercent")->SetPercentNum(k);
        _percentList.push_back(piece);
    }
}

void RoadCtr::CreateBreakRoadLine() {
    _breakRoadLineList.clear();
    for (const MusicPoint& gap : _builder->breakMusicPoints()) {
        const engine::SplineSample sample = RoadAt(PercentOf(gap.startTime));
        engine::Node* piece = MakePiece(_breakLineFab);
        piece->SetPositionAndRotation(sample.position, sample.rotation);
        _breakRoadLineList.push_back(piece);
    }
}

void RoadCtr::CreatePip(const MusicPoint& point) {
    if (_roadPip.get() || _pipPoint) return;
    if (!_pipRoadFab || !_roadRoot.get())
        throw std::logic_error("road: the pipe is made after the road is built");
    // A copy: the pipe keeps its stretch even if the chart's list is refilled on a later song.
    _pipPoint = point;
    engine::Node* piece = MakePiece(_pipRoadFab);
    _roadPip = piece;
    RequiredPart<PipRoad>(piece, "PipRoad")->Init(this, point, _roadSplineComputer.get(), MusicTime);
}

void RoadCtr::ShowBreakRoadParticle() {
    const auto n = static_cast<std::size_t>(_passBreakRoad);
    if (n >= _breakRoadLineList.size()) {
        spdlog::warn("road: break line {} passed, but the road has {}", n, _breakRoadLineList.size());
        return;
    }
    if (engine::Node* line = _breakRoadLineList[n].get())
        if (auto* b = line->GetComponent<BreakLine>()) b->PlayParticle();
    ++_passBreakRoad;
}

void RoadCtr::Init(RunHandle run, std::function<void()> callback) {
    _passBreakRoad = 0;
    _run = run;
    if (auto* r = _run.get(); r && r->isReplay()) {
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
    if (auto* r = _run.get()) r->SetRunLength(MusicTime);
    try {
        TakeTemplates();
    } catch (const std::out_of_range& e) {
        _buildError = e.what();
        spdlog::error("road: {}", _buildError);
        return;
    }

    const RoadLayout* laidOut = LaidOutRoad.get();
    if (laidOut && (laidOut->playerSpeed != PlayerSpeed() || laidOut->startOffset != RoadOffset)) {
        spdlog::warn("road: the chart was laid out at speed {} from offset {}, the scene asks for {} from {}; laid "
                     "out again",
                     laidOut->playerSpeed, laidOut->startOffset, PlayerSpeed(), RoadOffset);
        laidOut = nullptr;
    }
    if (laidOut) {
        // The layout is the chart's; this run draws its rolls' sides, as a build here would.
        _builder = std::make_unique<RoadBuilder>(*laidOut);
        _builder->ResolveRolls();
        _builder->BuildRoadCurve(_roadSplineComputer->spline());
    } else {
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
    }
    RoadOffset = _builder->RoadOffset;
    _builder->BuildEndRoad(_endroadSpline->spline());
    try {
        CreateRoad();
        CreateStartRoad();
        CreateEndRoad();
    } catch (const std::exception& e) {
        _buildError = e.what();
        spdlog::error("road: {}", _buildError);
        return;
    }
    _builder->RoadSampPoint(_roadSplineComputer->spline(), _endroadSpline->spline(), _roadSplineSampleList,
                            EndRoadSplineSampleList);

    WaitFixedUpdateTimeToDo(0.1f, [this, callback = std::move(callback)] {
        CreateJumpRoad();
        CreatePercentNum();
        CreateBreakRoadLine();
        if (callback) callback();
        isInit = true;
    });
}

void RoadCtr::SetRoadActive(bool active) {
    _roadActive = active;
    for (const auto& piece : _roadList)
        if (engine::Node* n = piece.get()) n->SetActive(active);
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
    const int n = engine::math::RoundToInt((musicPoint.endTime - musicPoint.startTime) / TrailSampleStep);
    std::vector<engine::SplineSample> samples;
    if (n <= 0) return samples;
    samples.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        samples.push_back(
            RoadAt(PercentOf(musicPoint.startTime + static_cast<float>(k) * TrailSampleStep)));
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
    const RunState* run = _run.get();
    const float c = run ? run->songTime() : 0.0f;
    return (e - a) * JumpCurve.Evaluate(engine::math::InverseLerp(a, e, c)) * PlayerSpeed();
}

std::string_view RoadCtr::GetJumpRoadType(int jumpTimes) const { return Ramp(jumpTimes).Type; }

bool RoadCtr::CheckJumpRoadPos(int jumpTimes, float localPosX) const {
    return Ramp(jumpTimes).CheckJumpRoadPos(localPosX);
}

}  // namespace lumo
