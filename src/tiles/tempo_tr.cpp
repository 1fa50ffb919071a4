/*
 * Lays a held tile as a spline mesh along the road, shifted to its lane, and pays score on the
 * controller's shared beat while the runner rides it. Set-up samples the road and rebuilds the
 * spline, then its mesh. CheckPos projects a road point just ahead of the song time onto that
 * spline, and ShortTempo trims the mesh up to it. Whether _trParticle is active doubles as the
 * riding state, which the payout reads.
 */
#include "tiles/tempo_tr.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/physics/tube_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_mesh.h"
#include "shared/name_tables.h"
#include "tiles/tempo_ctr.h"
#include "shared/tile_rider.h"
#include "track/road_ctr.h"

namespace lumo {

void TempoTr::Awake() {
    TempoBase::Awake();
    engine::Node* self = node();
    if (auto* renderer = self->GetComponentInChildren<engine::MeshRenderer>(true)) {
        _renderer = renderer;
        _material = &renderer->material();
    }
    _model = self->Find("model");
    _trParticle = self->Find("trParticle");
    if (!_model || !_trParticle)
        throw std::runtime_error("tile \"" + self->name() + "\": children \"model\" and \"trParticle\" are needed");
}

// HasGet needs no test here: completing the trail switches the particle off, and that alone ends
// the payout.
void TempoTr::LongPointGetScore() {
    auto* gc = Game();
    if (!gc || IsMiss || !_trParticle->activeSelf()) return;
    gc->ShowScore(MusicPoint.score);
    gc->SetCombo(1);
}

void TempoTr::Initialization() {
    _isShorting = false;
    TempoBase::Initialization();
    // A trail taken back while ridden would otherwise pay from its next set-up on.
    _trParticle->SetActive(false);
    _offSetX = LaneOffset(MusicPoint.roadNum);
    LocalPosX = _offSetX;

    if (auto* renderer = _model->GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(true);
    LayTrail(Tiles(), MusicPoint, _offSetX);

    // The volume is made once per object and kept through later uses. The pending mark stops a
    // second wait from being booked when the trail is set up again before the first has run.
    if (!_meshCollider && !_colliderPending) {
        _colliderPending = true;
        WaitUnScaleFixedUpdateTimeToDo(1.0f, [this] { AddMeshCollider(); });
    }
}

void TempoTr::LayTrail(const lumo::TempoCtr* tiles, const lumo::MusicPoint& hold, float offsetX) {
    engine::Node* model = &Model();
    _tempoSplineComputer = model->GetComponent<engine::SplineComputer>();
    _tempoSplineMesh = model->GetComponent<engine::SplineMesh>();
    _channel = _tempoSplineMesh;
    if (!_tempoSplineComputer || !_tempoSplineMesh)
        throw std::runtime_error("tile \"" + node()->name() + "\": \"model\" needs a SplineComputer and a SplineMesh");
    _tempoSplineMesh->SetSpline(_tempoSplineComputer.get());
    // ShortTempo moves the clip's start forward, so a reused trail would come back already trimmed
    // without this.
    _channel->SetClipRange(0.0, 1.0);

    // Kept between uses (with the samples), so laying a trail again reuses their room.
    std::vector<engine::SplinePoint>& points = _points;
    points.clear();
    // Without a controller the spline is left with no points; CheckPos and FixedUpdate test for
    // that before they project onto it.
    if (tiles) {
        tiles->GetSamplePoint(hold, _samples);
        for (const engine::SplineSample& s : _samples) {
            engine::SplinePoint p;
            p.position = s.position + TrailHeight * s.up + offsetX * s.right();
            p.tangent = p.position;
            p.tangent2 = p.position;
            p.normal = s.up;
            p.size = 1.0f;
            points.push_back(p);
        }
    }
    _tempoSplineComputer->SetPoints(points);
    _tempoSplineComputer->SetSampleRate(20);
    _tempoSplineComputer->Rebuild();
    _tempoSplineMesh->Rebuild();
}

engine::Node& TempoTr::Model() {
    // A pooled trail is laid at set-up, before it has woken.
    engine::Node* model = _model ? _model.get() : node()->Find("model");
    if (!model) throw std::runtime_error("tile \"" + node()->name() + "\": child \"model\" is needed");
    return *model;
}

void TempoTr::PrepareFor(const lumo::TempoCtr& tiles, const lumo::MusicPoint& hold) {
    LayTrail(&tiles, hold, LaneOffset(hold.roadNum));
    // The volume too, with its centre line laid along this hold, so neither is made nor grown
    // when the trail first comes on the road.
    AddMeshCollider();
    if (auto* tube = _meshCollider.get()) tube->centreLine();
}

// Both PrepareFor and the delayed wait come here, so the volume may already exist. The pending
// mark is cleared even then.
void TempoTr::AddMeshCollider() {
    _colliderPending = false;
    if (_meshCollider) return;
    auto* tube = Model().AddComponent<engine::TubeCollider>();
    // The volume keeps the whole trail, so riding it never drops the runner out of it.
    tube->SetSpline(_tempoSplineComputer.get());
    tube->SetRadius(TrailRadius);
    tube->SetIsTrigger(true);
    _meshCollider = tube;
}

double TempoTr::ProjectRoadAhead(float ahead) const {
    auto* gc = Game();
    auto* tiles = Tiles();
    lumo::RoadCtr* road = tiles ? tiles->roadCtr() : nullptr;
    if (!gc || !road) return 0.0;
    // The road is addressed by the share of the run that has passed: with a run length of 100 and
    // a song time of 49.98, an `ahead` of 0.02 gives 0.5. The result is how far along the trail
    // that road point lies, 1.0 being its far end.
    const float p = engine::math::InverseLerp(0.0f, gc->runLength(), gc->songTime() + ahead);
    return _tempoSplineComputer->Project(road->GetSamplePoint(p).Position);
}

void TempoTr::CheckPos() {
    if (!RunGoing() || HasGet || IsMiss) return;
    TileRider* rider = Rider();
    if (!rider || !_tempoSplineComputer || _tempoSplineComputer->spline().pointCount() == 0) return;
    const float px = rider->LocalPosX();
    const double d = ProjectRoadAhead(0.02f);
    const engine::SplineSample at = _tempoSplineComputer->Evaluate(d);
    _trParticle->SetPositionAndRotation(at.position, at.rotation);
    // The reach is 1.2, tighter than for single tiles: 1.1 off the line still rides, 1.3 does not.
    if (std::fabs(px - _offSetX) < TempoCtr::TempoGetOffsetX - 0.3f)
        ShortTempo(d);
    else
        _trParticle->SetActive(false);  // off the line: no payout until back on it
}

void TempoTr::ShortTempo(double d) {
    // Runs once per set-up, so leaving the trail and coming back does not start the action again.
    // A hold from 12 to 14.5 gives an action time of 2.5.
    if (!_isShorting) {
        _isShorting = true;
        if (MusicPoint.tag == TempoTag::Tempo_tr) {
            if (TileRider* rider = Rider()) rider->SetActionTime(MusicPoint.endTime - MusicPoint.startTime);
            RaisePlayTempoAim();
        }
    }
    _trParticle->SetActive(true);
    _channel->SetClipFrom(d);
    if (d >= CompleteAt) {
        _trParticle->SetActive(false);
        if (auto* tiles = Tiles()) tiles->GetTempo(Number);
        HasGet = true;
        if (auto* renderer = _model->GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(false);
    }
}

// Leaving at 13 a trail that ends at 14.5 just stops the payout, and CheckPos can start it again.
// At 14.6 the trail is marked missed, which lets FixedUpdate take it off the road.
void TempoTr::CheckExitPos() {
    _trParticle->SetActive(false);
    auto* gc = Game();
    if (gc && gc->songTime() > MusicPoint.endTime) IsMiss = true;
}

void TempoTr::FixedUpdate() {
    TempoBase::FixedUpdate();
    if (auto* tiles = Tiles(); tiles && tiles->PayoutDue()) LongPointGetScore();
    if (!IsMiss || !_tempoSplineComputer || _tempoSplineComputer->spline().pointCount() == 0) return;
    // A missed trail stays on the road until the point 0.01 s ahead projects onto its far end.
    if (ProjectRoadAhead(0.01f) >= 1.0)
        if (auto* tiles = Tiles()) tiles->RecycleTempo(Number);
}

void TempoTr::ChangeColor(int data) {
    // A negative index becomes a huge one in the cast, so at() rejects it like one past the end.
    if (_material && _renderer) _material->SetColor("_Color", colors().at(static_cast<std::size_t>(data)));
}

}  // namespace lumo
