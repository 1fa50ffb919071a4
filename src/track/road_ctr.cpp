/*
 * Puts a run's road into the scene and answers where on it a given song time lies. Init takes the
 * control curve from the chart's ready layout or has RoadBuilder lay it out, then works out a time
 * span for the surface pieces, ramps and break lines. Three windows compare those spans with the
 * run clock in Update and take pieces from pools or give them back. Ramps, percent signs and break
 * lines follow 0.1 s after the rest, and the callback comes last. Positions are asked for as a
 * fraction of MusicTime, either evaluated on the curve or blended from a small window of even
 * samples.
 */
#include "track/road_ctr.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/math/math.h"
#include "engine/spline/spline_mesh.h"
#include "framework/core/mono_pool.h"
#include "framework/core/pool_object.h"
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

// Returned by reference while there is no builder, so they need to outlive the call.
const std::vector<RoadSplinePoint> kNoPoints;
const std::vector<PercentPoint> kNoPercents;

// Callers get a curve that is not null, since a missing node and a missing component both end in
// the same exception naming the path.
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

// The lookup goes by T alone; `type` is just the name put into the message and has to be kept in
// step by hand.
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

// Without a run the speed is 100, the same as RoadBuilder's own default, so distances can still be
// worked out.
float RoadCtr::PlayerSpeed() const {
    const RunState* run = _run.get();
    return run ? run->playerSpeed() : 100.0f;
}

// Init calls this outside its try blocks, so a scene without these nodes makes Init throw and does
// not end up in _buildError.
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

// Has to run before BuildPools and MakePiece, which refuse an empty template handle.
void RoadCtr::TakeTemplates() {
    auto& fabs = FabManager::Instance();
    _roadFab = fabs.GetFabByName(FolderLabel::GameFab, GameFabName::Road);
    _jumpRoadFab = fabs.GetFabByName(FolderLabel::GameFab, GameFabName::JumpRoad);
    _pipRoadFab = fabs.GetFabByName(FolderLabel::GameFab, GameFabName::PipRoad);
    _roadSideFab = fabs.GetFabByName(FolderLabel::GameFab, GameFabName::RoadSide);
    _gamePercentFab = fabs.GetFabByName(FolderLabel::GameFab, GameFabName::GamePercent);
    _breakLineFab = fabs.GetFabByName(FolderLabel::GameFab, GameFabName::BreakLine);
}

// For pieces that stand outside the pools: start and end road, the side look, the percent signs
// and the pipe.
engine::Node* RoadCtr::MakePiece(const engine::Weak<engine::Node>& fab) const {
    if (!fab) throw std::runtime_error("road: a road piece template is gone from the template store");
    return fab->Instantiate(_roadRoot.get());
}

void RoadCtr::BuildPools() {
    // Made once: a replay takes its pieces from the same pools.
    auto build = [](engine::Weak<framework::MonoPool>& pool, const engine::Weak<engine::Node>& fab) {
        // The template is checked only when a pool has to be made, so a pool that still exists is
        // kept even if its template is gone.
        if (pool) return;
        if (!fab) throw std::runtime_error("road: a road piece template is gone from the template store");
        pool = framework::MonoPool::BuildPool(fab.get(), false, "MonoPool");
    };
    build(_roadPool, _roadFab);
    build(_roadSidePool, _roadSideFab);
    for (auto& pool : _jumpRoadPools) build(pool, _jumpRoadFab);
    build(_breakLinePool, _breakLineFab);
}

// Hands out a pooled piece under the Road node with its template's local transform. Callers may
// therefore turn or move it relative to that pose without the changes adding up from one use to
// the next.
engine::Node* RoadCtr::TakePiece(const engine::Weak<framework::MonoPool>& pool, const engine::Weak<engine::Node>& fab) {
    framework::MonoPool* from = pool.get();
    if (!from || !_roadRoot) throw std::logic_error("road: the pieces' pools or the \"Road\" node went away");
    framework::IMonoPoolObject* pooled = from->GetObjectFromPool();
    engine::Node* piece = pooled ? pooled->OwnerGameObject() : nullptr;
    if (!piece) throw std::logic_error("road: a piece's pool gave nothing");
    piece->SetParent(_roadRoot.get(), false);
    // A piece used before stands where it was left; it starts again as its template stands.
    const engine::Node* like = fab.get();
    // With the template gone the piece starts at the origin, unturned and at scale one.
    piece->SetLocalPosition(like ? like->localPosition() : glm::vec3(0.0f));
    piece->SetLocalRotation(like ? like->localRotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    piece->SetLocalScale(like ? like->localScale() : glm::vec3(1.0f));
    return piece;
}

// Empties the slot in both cases, so giving back the same slot twice, or one that was not filled,
// does nothing.
void RoadCtr::GiveBack(engine::Weak<engine::Node>& slot) {
    if (engine::Node* piece = slot.get()) {
        if (auto* pooled = piece->GetComponent<framework::IMonoPoolObject>(); pooled && pooled->RecycleFunction())
            pooled->RecycleToPool();
        else
            engine::Destroy(piece);  // its pool is gone
    }
    slot = nullptr;
}

float RoadCtr::RunClock() const {
    const RunState* run = _run.get();
    return run ? run->songTime() : 0.0f;
}

// Cuts the builder's clip ranges into parts of at most PieceSeconds of song time and plans when
// each part stands. A range lasting 2.5 times PieceSeconds gives ceil(2.5) = 3 equal parts; one
// that is no longer than PieceSeconds stays whole.
void RoadCtr::CreateRoad() {
    _surfacePieces.clear();
    for (const auto& [from, to] : _builder->SurfacePieces()) {
        const float seconds = (to - from) * MusicTime;
        const int parts = seconds > PieceSeconds ? static_cast<int>(std::ceil(seconds / PieceSeconds)) : 1;
        for (int k = 0; k < parts; ++k) {
            // The outer ends take `from` and `to` unchanged, and an inner end uses the same
            // expression as the next part's start, so rounding cannot open a gap between
            // neighbours.
            const float a = k == 0 ? from : from + (to - from) * static_cast<float>(k) / static_cast<float>(parts);
            const float b = k + 1 == parts ? to : from + (to - from) * static_cast<float>(k + 1) / static_cast<float>(parts);
            _surfacePieces.emplace_back(a, b);
        }
    }
    const std::size_t n = _surfacePieces.size();
    _roadList.assign(n, nullptr);
    // Strips are stored in pairs: piece i owns slots 2i and 2i + 1, which CreateRoadSide fills and
    // FreeSurface empties.
    _roadSideList.assign(2 * n, nullptr);
    std::vector<PieceWindow::Span> spans;
    spans.reserve(n);
    // Clip ranges are fractions of the song, while the window works in seconds. With MusicTime
    // 100, a piece from 0.2 to 0.3 stands from 20 - MakeAhead to 30 + KeepBehind.
    for (const auto& [from, to] : _surfacePieces)
        spans.push_back({from * MusicTime - MakeAhead, to * MusicTime + KeepBehind});
    _surfaceWindow.Reset(std::move(spans));
    // Made now, while the run is set up, as many as will stand at once: none is made while it goes.
    const auto most = static_cast<int>(_surfaceWindow.MostStanding());
    _roadPool->PreLoad(most);
    _roadSidePool->PreLoad(2 * most);
}

// Called by the surface window with the index of a part in _surfacePieces; the same index is used
// for its slot in _roadList.
void RoadCtr::MakeSurface(std::size_t i) {
    const auto [from, to] = _surfacePieces[i];
    engine::Node* piece = TakePiece(_roadPool, _roadFab);
    // Stored before the components are looked up, so that if one is missing and throws,
    // FreeSurface can still find the piece.
    _roadList[i] = piece;
    auto* surface = RequiredPart<Road>(piece, "Road");
    surface->RoadCtr = this;
    // The lead is the start road's surface, so CreateStartRoad has to run before the first piece
    // is made.
    surface->Follow(_roadLead.get());
    engine::SplineMesh* mesh = RequiredMesh(piece);
    mesh->SetSpline(_roadSplineComputer.get());
    mesh->SetClipRange(from, to);
    CreateRoadSide(i, from, to);
    // SetRoadActive reaches just the pieces standing when it is called; one made while the surface
    // is hidden has to hide itself.
    if (!_roadActive) piece->SetActive(false);
}

void RoadCtr::FreeSurface(std::size_t i) {
    GiveBack(_roadList[i]);
    GiveBack(_roadSideList[2 * i]);
    GiveBack(_roadSideList[2 * i + 1]);
}

// Lays the two edge strips of one surface piece along the same clip range, so they begin and end
// where the surface does.
void RoadCtr::CreateRoadSide(std::size_t piece, float clipFrom, float clipTo) {
    struct Edge {
        float nodeRoll;
        glm::vec2 offset;
        float crossRoll;
    };
    // The sides are not mirror images: the first strip is also rolled as a node and hangs 2 units
    // lower.
    static constexpr Edge kEdges[2] = {{-10.0f, {-17.0f, -22.0f}, -10.0f}, {0.0f, {17.0f, -20.0f}, 10.0f}};
    for (std::size_t side = 0; side < 2; ++side) {
        const Edge& e = kEdges[side];
        engine::Node* strip = TakePiece(_roadSidePool, _roadSideFab);
        _roadSideList[2 * piece + side] = strip;
        auto* edge = RequiredPart<RoadSide>(strip, "RoadSide");
        edge->RoadCtr = this;
        edge->Follow(roadSideLook());
        // Multiplied onto the template's rotation that TakePiece has just restored, so a reused
        // strip is rolled by -10 degrees once and not again with each use.
        if (e.nodeRoll != 0.0f)
            strip->SetLocalRotation(strip->localRotation() * engine::math::Euler(0.0f, 0.0f, e.nodeRoll));
        engine::SplineMesh* mesh = RequiredMesh(strip);
        mesh->SetSpline(_roadSplineComputer.get());
        mesh->SetSourceRotation({-90.0f, 0.0f, 0.0f});
        mesh->SetOffset(e.offset);
        mesh->SetCrossRotation({0.0f, 0.0f, e.crossRoll});
        mesh->SetClipRange(clipFrom, clipTo);
    }
}

// The piece goes behind the window's slots in _roadList, as does the end road. CreateRoad must run
// first, because its assign replaces the whole list; surface indices 0 to n - 1 then stay valid.
void RoadCtr::CreateStartRoad() {
    engine::Node* piece = MakePiece(_roadFab);
    _roadLead = RequiredPart<Road>(piece, "Road");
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

void RoadCtr::CreateRoadSideLook() {
    // An edge strip on no curve: it glows and scrolls through the special stretches as every strip
    // would, and the strips on the road show what it shows, whenever they were made.
    // A road built again replaces the strip of the road before.
    if (engine::Node* old = _roadSideLook.get()) engine::Destroy(old);
    engine::Node* look = MakePiece(_roadSideFab);
    look->SetName("RoadSideLook");
    RequiredPart<RoadSide>(look, "RoadSide")->RoadCtr = this;
    _roadSideLook = look;
}

// Gives null when the look has been destroyed or not made yet.
RoadSide* RoadCtr::roadSideLook() const {
    engine::Node* look = _roadSideLook.get();
    return look ? look->GetComponent<RoadSide>() : nullptr;
}

// Draws a layout for each jump, plans when its ramp stands and fills the ramp pools. The ramps
// themselves are placed later by MakeJumpRoad, which reads the layouts by jump index.
void RoadCtr::CreateJumpRoad() {
    spdlog::info("创建跳台");
    // The layouts are drawn for every jump now, in order, whenever their ramps come on the road.
    const JumpRoad* ramp = _jumpRoadFab ? _jumpRoadFab->GetComponent<JumpRoad>() : nullptr;
    if (!ramp) throw std::runtime_error("road piece \"JumpRoad\" needs a JumpRoad");
    const auto& jumps = _builder->playerJumpRoadPoint();
    _jumpRoadList.clear();
    _jumpRoadList.reserve(jumps.size());
    std::vector<PieceWindow::Span> spans;
    spans.reserve(jumps.size());
    _jumpsByStart = true;
    _longestJump = 0.0f;
    for (std::size_t j = 0; j < jumps.size(); ++j) {
        _jumpRoadList.push_back(JumpRampLayout::Draw());
        // A jump whose end lies before its start still gets a span that is not reversed, because
        // the later of the two times closes it.
        spans.push_back({jumps[j].startTime - MakeAhead, std::max(jumps[j].startTime, jumps[j].endTime) + KeepBehind});
        _longestJump = std::max(_longestJump, jumps[j].endTime - jumps[j].startTime);
        // Tells GetTempoJumpPos whether it may use a binary search. The test is written as a
        // negated <= so that a start time that is not a number also clears the flag.
        if (j > 0 && !(jumps[j - 1].startTime <= jumps[j].startTime)) _jumpsByStart = false;
    }
    // The longest jump sets how far back that search has to look; if it is not finite, the full
    // scan is used instead.
    if (!std::isfinite(_longestJump)) _jumpsByStart = false;
    // The models' templates are needed by the time the first ramp comes; missing ones are found
    // now, while the road is being built.
    bool narrow = false, wide = false;
    for (const JumpRampLayout& layout : _jumpRoadList) (layout.Type == JumpRoadType::Wide ? wide : narrow) = true;
    if (narrow) FabManager::Instance().GetFabByName(FolderLabel::GameFab, ramp->NarrowFab);  // throws when missing
    if (wide) FabManager::Instance().GetFabByName(FolderLabel::GameFab, ramp->WideFab);
    _jumpRoadNodes.assign(jumps.size(), nullptr);
    // Ramps of each kind, with their models, as many as will stand at once.
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<PieceWindow::Span> ofKind;
        for (std::size_t j = 0; j < jumps.size(); ++j)
            if ((_jumpRoadList[j].Type == JumpRoadType::Wide) == (kind == 1)) ofKind.push_back(spans[j]);
        JumpRampLayout full;
        full.Type = std::string(kind == 1 ? JumpRoadType::Wide : JumpRoadType::Narrow);
        full.modelX = kind == 1 ? std::vector<float>{0.0f} : std::vector<float>{-6.0f, 2.0f};
        // Counts overlaps within one kind, since the two kinds do not share a pool.
        std::vector<engine::Weak<engine::Node>> warm(PieceWindow::MostAtOnce(ofKind));
        for (auto& ramp : warm) {
            ramp = TakePiece(_jumpRoadPools[kind], _jumpRoadFab);
            RequiredPart<JumpRoad>(ramp.get(), "JumpRoad")->Init(full);
        }
        // Given back in a second loop: returned one at a time, the same ramp could be handed out
        // again and the pool would not grow to the number needed.
        for (auto& ramp : warm) GiveBack(ramp);
    }
    _jumpWindow.Reset(std::move(spans));
}

// Stands the ramp on the road at the jump's start and turns it to face along the take-off.
void RoadCtr::MakeJumpRoad(std::size_t j) {
    const MusicPoint& jump = _builder->playerJumpRoadPoint()[j];
    const float s = PlayerSpeed();
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const engine::SplineSample a = RoadAt(PercentOf(jump.startTime));
    const engine::SplineSample b = RoadAt(PercentOf(jump.startTime + 0.2f));
    const JumpRampLayout& layout = _jumpRoadList[j];
    engine::Node* piece = TakePiece(_jumpRoadPools[layout.Type == JumpRoadType::Wide ? 1 : 0], _jumpRoadFab);
    _jumpRoadNodes[j] = piece;
    piece->SetPosition(a.position);
    // Aims at the road 0.2 s further on, raised by the jump curve's value at 0.2 times the speed.
    // If the curve gives 0.1 there at speed 100, the target is lifted by 10 units.
    const glm::vec3 facing = (b.position + up * JumpCurve.Evaluate(0.2f) * s) - a.position;
    piece->SetRotation(engine::math::LookRotation(facing, up));
    RequiredPart<JumpRoad>(piece, "JumpRoad")->Init(layout);
}

void RoadCtr::CreatePercentNum() {
    static constexpr float kPercents[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    _percentList.clear();
    for (int k = 0; k < 4; ++k) {
        const engine::SplineSample sample = RoadAt(kPercents[k]);
        engine::Node* piece = MakePiece(_gamePercentFab);
        // Lifted along the sample's own up, so a sign stays 9 units off the surface where the road
        // is banked.
        piece->SetPositionAndRotation(sample.position + sample.up * 9.0f, sample.rotation);
        RequiredPart<GamePercent>(piece, "GamePercent")->SetPercentNum(k);
        _percentList.push_back(piece);
    }
}

void RoadCtr::CreateBreakRoadLine() {
    const auto& gaps = _builder->breakMusicPoints();
    std::vector<PieceWindow::Span> spans;
    spans.reserve(gaps.size());
    // Only the gap's start counts, because the line stands at that point and does not cover the
    // gap's length.
    for (const MusicPoint& gap : gaps) spans.push_back({gap.startTime - MakeAhead, gap.startTime + KeepBehind});
    _breakRoadLineList.assign(gaps.size(), nullptr);
    _breakWindow.Reset(std::move(spans));
    _breakLinePool->PreLoad(static_cast<int>(_breakWindow.MostStanding()));
}

void RoadCtr::MakeBreakLine(std::size_t k) {
    const engine::SplineSample sample = RoadAt(PercentOf(_builder->breakMusicPoints()[k].startTime));
    engine::Node* piece = TakePiece(_breakLinePool, _breakLineFab);
    _breakRoadLineList[k] = piece;
    piece->SetPositionAndRotation(sample.position, sample.rotation);
}

// The index a window passes on is the position of the span in the list it was reset with, so each
// slot list must keep the order of its spans.
void RoadCtr::AdvancePieces(float clock) {
    _surfaceWindow.Advance(clock, [this](std::size_t i) { MakeSurface(i); }, [this](std::size_t i) { FreeSurface(i); });
    _jumpWindow.Advance(clock, [this](std::size_t j) { MakeJumpRoad(j); },
                        [this](std::size_t j) { GiveBack(_jumpRoadNodes[j]); });
    _breakWindow.Advance(clock, [this](std::size_t k) { MakeBreakLine(k); },
                         [this](std::size_t k) { GiveBack(_breakRoadLineList[k]); });
}

// The per-frame and replay path, where a failing piece is logged. Init's first build calls
// AdvancePieces directly, so that there a failure becomes the build error.
void RoadCtr::PlacePieces(float clock) {
    try {
        AdvancePieces(clock);
    } catch (const std::exception& e) {
        // The piece is left off the road; the run goes on without it.
        spdlog::error("road: a piece could not be put on the road: {}", e.what());
    }
}

// Gives back what stands but leaves the planned spans in the windows, which is what lets a replay
// place the pieces again. A new build also resets the windows to empty.
void RoadCtr::ClearPieces() {
    _surfaceWindow.Restart([this](std::size_t i) { FreeSurface(i); });
    _jumpWindow.Restart([this](std::size_t j) { GiveBack(_jumpRoadNodes[j]); });
    _breakWindow.Restart([this](std::size_t k) { GiveBack(_breakRoadLineList[k]); });
}

std::size_t RoadCtr::standingPieces() const {
    return _surfaceWindow.standingCount() + _jumpWindow.standingCount() + _breakWindow.standingCount();
}

// Nothing is placed until there is both a builder and a run, since the clock comes from the run.
void RoadCtr::Update() {
    ExpandBehaviour::Update();
    if (_builder && _run) PlacePieces(RunClock());
}

// Calls after the first change nothing while the pipe or its remembered stretch is there.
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
    // The counter doubles as the index of the next gap, so this relies on being called once per
    // gap in track order; Init sets it back to 0.
    const auto n = static_cast<std::size_t>(_passBreakRoad);
    if (n >= _breakRoadLineList.size()) {
        spdlog::warn("road: break line {} passed, but the road has {}", n, _breakRoadLineList.size());
        return;
    }
    // On the road by then: lines come MakeAhead before their gap, and the burst is 0.1 s before it.
    if (engine::Node* line = _breakRoadLineList[n].get())
        if (auto* b = line->GetComponent<BreakLine>()) b->PlayParticle();
    // Counts on even when the line is not standing or has no BreakLine, so later calls still match
    // their gaps.
    ++_passBreakRoad;
}

// A replay reuses the road; any other run builds it anew. When the build fails in a way handled
// here, the reason is left in _buildError and the callback is not called.
void RoadCtr::Init(RunHandle run, std::function<void()> callback) {
    _passBreakRoad = 0;
    _run = run;
    if (auto* r = _run.get(); r && r->isReplay()) {
        // The first build stays; only a surface hidden by a switch comes back, and the pieces are
        // put on the road again from its start.
        SetRoadActive(true);
        ClearPieces();
        PlacePieces(RunClock());
        if (callback) callback();
        return;
    }
    FindCurves();
    _buildError.clear();
    // The pieces of a road built before go back to their pools and are forgotten: the pieces
    // placed each frame must never look for them among the jumps and gaps of the road built now
    // (its ramps and lines are drawn 0.1 s on), nor on a road that could not be built.
    ClearPieces();
    _surfaceWindow.Reset({});
    _jumpWindow.Reset({});
    _breakWindow.Reset({});
    _roadList.clear();
    _roadSideList.clear();
    _surfacePieces.clear();
    _jumpRoadNodes.clear();
    _breakRoadLineList.clear();
    _jumpsByStart = false;
    if (!RoadPointList || RoadPointList->empty()) {
        _buildError = "the road track has no events";
        spdlog::error("road: {}", _buildError);
        return;
    }
    // The song's length for the road is the start of the last event. It is set before any piece is
    // planned, because clip ranges and percents are converted to and from seconds with it.
    MusicTime = RoadPointList->back().startTime;
    if (auto* r = _run.get()) r->SetRunLength(MusicTime);
    try {
        TakeTemplates();
    } catch (const std::out_of_range& e) {
        _buildError = e.what();
        spdlog::error("road: {}", _buildError);
        return;
    }

    // A ready layout is used only if its speed and start offset equal the scene's exactly, as its
    // control points were computed from both; otherwise the road is laid out again from the
    // events.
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
        // Must come before BuildRoadCurve: drawing the sides turns control points, and the curve
        // is filled from those points.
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
    // The order matters: CreateRoad fills the slots the start and end road are appended to, and
    // the first AdvancePieces makes surfaces and strips that follow the start road and the side
    // look.
    try {
        BuildPools();
        CreateRoad();
        CreateStartRoad();
        CreateEndRoad();
        CreateRoadSideLook();
        AdvancePieces(RunClock());
    } catch (const std::exception& e) {
        _buildError = e.what();
        spdlog::error("road: {}", _buildError);
        return;
    }
    // Keeps only the rule for the samples, not the list; RoadSample makes those it is asked for.
    _roadSampling = _builder->RoadSampling(_roadSplineComputer->spline());
    // RoadSample makes samples again only for an index outside the window, so samples left from an
    // earlier curve would be returned as if they were current.
    _sampleWindow.clear();
    _sampleWindow.reserve(kSampleWindow);
    _windowFirst = 0;
    _builder->EndRoadSampPoint(_endroadSpline->spline(), EndRoadSplineSampleList);

    // The windows for ramps and lines stay empty until this runs, so AdvancePieces is called again
    // to place those already due. isInit is set after the callback has returned.
    WaitFixedUpdateTimeToDo(0.1f, [this, callback = std::move(callback)] {
        CreateJumpRoad();
        CreatePercentNum();
        CreateBreakRoadLine();
        AdvancePieces(RunClock());
        if (callback) callback();
        isInit = true;
    });
}

// Covers surface pieces and the start and end road; strips, ramps, signs and break lines are left
// as they are. The flag is kept for surfaces made later.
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

// Without a curve, or with one that has no points, the answer is a default sample, so callers need
// no check of their own.
engine::SplineSample RoadCtr::RoadAt(float percent) const {
    const engine::SplineComputer* curve = _roadSplineComputer.get();
    if (!curve || curve->spline().pointCount() == 0) return {};
    return curve->Evaluate(percent);
}

// Blends the two samples around the percent. With 101 samples and 0.255, the position is 25.5, so
// samples 25 and 26 are mixed about half and half.
SplineSamplePoint RoadCtr::GetSamplePoint(float musicPercent) const {
    return BlendSamplesOf(_roadSampling.size, [this](std::size_t k) -> const engine::SplineSample& { return RoadSample(k); },
                          musicPercent);
}

// Although const, this moves the cached window when k lies outside it. The returned reference is
// good only until the next call that does so, which is why BlendSamplesOf copies both samples.
const engine::SplineSample& RoadCtr::RoadSample(std::size_t k) const {
    static const engine::SplineSample kNone{};
    const engine::SplineComputer* curve = _roadSplineComputer.get();
    if (!curve || k >= _roadSampling.size) return kNone;
    if (k < _windowFirst || k >= _windowFirst + _sampleWindow.size()) {
        // Each sample depends only on its percent, so a window made again is the same as before.
        _windowFirst = k > kSamplesBehind ? k - kSamplesBehind : 0;
        // Shortened near the end of the road; k is below the total, so at least one sample
        // remains.
        _sampleWindow.resize(std::min(kSampleWindow, _roadSampling.size - _windowFirst));
        for (std::size_t i = 0; i < _sampleWindow.size(); ++i)
            _sampleWindow[i] = curve->spline().Evaluate(_roadSampling.PercentOf(_windowFirst + i));
    }
    return _sampleWindow[k - _windowFirst];
}

engine::SplineSample RoadCtr::GetSceneTempoSampPoint(float time) const {
    return RoadAt(PercentOf(time));
}

// One sample per point in the list's order, each taken TileAhead seconds after the point's start,
// the same shift GetTempoJumpPos applies.
std::vector<engine::SplineSample> RoadCtr::GetTempoSamplePoint(const MusicPointList& tempoPointList) const {
    std::vector<engine::SplineSample> samples;
    samples.reserve(tempoPointList.size());
    for (const MusicPoint& p : tempoPointList)
        samples.push_back(RoadAt(PercentOf(p.startTime + TileAhead)));
    return samples;
}

std::vector<engine::SplineSample> RoadCtr::GetTempoSamplePoint(const MusicPoint& musicPoint) const {
    std::vector<engine::SplineSample> samples;
    GetTempoSamplePoint(musicPoint, samples);
    return samples;
}

// Refills the caller's list, so its memory can be reused between calls. A stretch of 10.4 steps
// rounds to 10 samples, at 0 to 9 steps from the start; the end itself is not sampled. A stretch
// that rounds to zero or runs backwards gives an empty list.
void RoadCtr::GetTempoSamplePoint(const MusicPoint& musicPoint, std::vector<engine::SplineSample>& samples) const {
    samples.clear();
    const int n = engine::math::RoundToInt((musicPoint.endTime - musicPoint.startTime) / TrailSampleStep);
    if (n <= 0) return;
    samples.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        samples.push_back(
            RoadAt(PercentOf(musicPoint.startTime + static_cast<float>(k) * TrailSampleStep)));
}

// The reference points into the builder's list, so it must not be kept across a new build.
const MusicPoint& RoadCtr::JumpPoint(int jumpTimes) const {
    if (!_builder || jumpTimes < 0 || static_cast<std::size_t>(jumpTimes) >= _builder->playerJumpRoadPoint().size())
        throw std::out_of_range("road: there is no jump number " + std::to_string(jumpTimes));
    return _builder->playerJumpRoadPoint()[static_cast<std::size_t>(jumpTimes)];
}

// Layouts are drawn 0.1 s after the road is built, so during a first build a jump can already be
// known to JumpPoint while this still throws.
const JumpRampLayout& RoadCtr::Ramp(int jumpTimes) const {
    if (jumpTimes < 0 || static_cast<std::size_t>(jumpTimes) >= _jumpRoadList.size())
        throw std::out_of_range("road: there is no jump ramp number " + std::to_string(jumpTimes));
    return _jumpRoadList[static_cast<std::size_t>(jumpTimes)];
}

// Offset of a tile from the road when it lies on or near a jump, zero elsewhere. For a jump from
// 10 to 12 s and t = 11, the curve is read at 0.5; if it gives 0.25 at speed 100, the height is 2
// x 0.25 x 100 = 50.
glm::vec3 RoadCtr::GetTempoJumpPos(float startTime) const {
    glm::vec3 result(0.0f);
    if (!_builder) return result;
    const float t = startTime + TileAhead;
    const auto& jumps = _builder->playerJumpRoadPoint();
    std::size_t first = 0, last = jumps.size();
    if (_jumpsByStart && std::isfinite(t)) {
        // Only the jumps that start close enough to hold t; a margin keeps the exact test below
        // the one that decides.
        auto byStart = [](const MusicPoint& p, float v) { return p.startTime < v; };
        // A jump can hold t only if it starts no earlier than t - RampRunOut - _longestJump and no
        // later than t + RampLeadIn. The fixed numbers allow 1.5 s and 2 s for these, so a larger
        // RampRunOut or RampLeadIn needs wider bounds, or jumps would be missed.
        first = static_cast<std::size_t>(
            std::lower_bound(jumps.begin(), jumps.end(), t - 0.5f - _longestJump - 1.0f, byStart) - jumps.begin());
        last = static_cast<std::size_t>(
            std::lower_bound(jumps.begin(), jumps.end(), t + 2.0f, byStart) - jumps.begin());
    }
    for (std::size_t j = first; j < last; ++j) {
        const float a = jumps[j].startTime, e = jumps[j].endTime;
        if (!(a - RampLeadIn <= t && t <= e + RampRunOut)) continue;
        spdlog::debug("road: tile at {} s is near jump {}", startTime, j);
        // Before the layouts are drawn there is no sideways offset to give, so the tile stays in
        // the middle.
        const float x = j < _jumpRoadList.size() ? _jumpRoadList[j].TempoX : 0.0f;
        // In the lead-in and run-out the tile is shifted sideways to the ramp but stays at road
        // height.
        const float y = (t < a || t > e)
                            ? 0.0f
                            : (e - a) * JumpCurve.Evaluate(engine::math::InverseLerp(a, e, t)) * PlayerSpeed();
        // The loop goes on after a match, so where the ranges of two jumps overlap, the later one
        // in the list decides.
        result = glm::vec3(x, y, 0.0f);
    }
    return result;
}

// The same height formula as for tiles in GetTempoJumpPos, read at the song clock, so the runner's
// arc and the tiles' arc agree. Without a run the clock counts as 0.
float RoadCtr::GetPlayerJumpPosY(int jumpTimes) const {
    const MusicPoint& jump = JumpPoint(jumpTimes);
    const float a = jump.startTime, e = jump.endTime;
    const RunState* run = _run.get();
    const float c = run ? run->songTime() : 0.0f;
    return (e - a) * JumpCurve.Evaluate(engine::math::InverseLerp(a, e, c)) * PlayerSpeed();
}

// The view points into the stored layout and is good until CreateJumpRoad draws the list again.
std::string_view RoadCtr::GetJumpRoadType(int jumpTimes) const { return Ramp(jumpTimes).Type; }

bool RoadCtr::CheckJumpRoadPos(int jumpTimes, float localPosX) const {
    return Ramp(jumpTimes).CheckJumpRoadPos(localPosX);
}

}  // namespace lumo
