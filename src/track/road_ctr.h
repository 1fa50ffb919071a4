#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/spline/spline_computer.h"
#include "framework/core/expand_behaviour.h"
#include "shared/music_json.h"
#include "shared/run_state.h"
#include "track/jump_ramp_layout.h"
#include "track/piece_window.h"
#include "track/road_builder.h"

namespace framework {
class MonoPool;
}

namespace lumo {

class Road;
class RoadSide;

// Turns the chart's road track into the road curve of the game scene and answers where a moment
// of the song lies on it. Sits on the run controller's node; the curves are the SplineComputers on
// "Spline/roadSpline", "Spline/startRoadSpline" and "Spline/endroadSpline" under "Game_3D".
//
// The pieces along the road (the surface with its edge strips, the jump ramps and the break lines)
// are not all made when the road is built: each is taken from a pool as the runner comes within
// MakeAhead of it and goes back once the runner is KeepBehind past it, so a long road costs no more
// per frame than a short one. The road curve, its samples and the ramps' layouts are made for the
// whole road at once; the run-up and run-out roads, the pipe and the progress markers stay.
class RoadCtr final : public framework::ExpandBehaviour {
public:
    LUMO_COMPONENT(RoadCtr)

    static constexpr int SplineRate = RoadBuilder::SplineRate;
    static constexpr float TrailSampleStep = 0.1f;  // song seconds between samples along a trail
    // Song seconds before the runner reaches a piece that it is put on the road: farther than the
    // camera sees down a straight road (1500 units at 100 units a second).
    static constexpr float MakeAhead = 16.0f;
    // Song seconds after the runner has passed a piece (its end) that it goes back to its pool.
    static constexpr float KeepBehind = 3.0f;
    // The longest stretch of surface made as one piece (song seconds): a longer stretch between
    // two gaps is laid as several pieces end to end, so that no piece costs more to make, or to
    // hold, however long the road.
    static constexpr float PieceSeconds = 20.0f;
    // A tile lies where the runner is this long after the tile's time.
    static constexpr float TileAhead = 0.1f;
    // Tiles whose place comes from this long before a jump starts to this long after it ends
    // stand over its ramp, in the lane of one of its landing models.
    static constexpr float RampLeadIn = 1.0f;
    static constexpr float RampRunOut = 0.5f;

    engine::AnimationCurve JumpCurve;  // jump height factor over the jump's elapsed fraction
    float MusicTime = 0.0f;            // run length: start of the last road event
    std::shared_ptr<MusicPointList> RoadPointList;
    // The road the chart's load laid out for RoadPointList, handed over with it; without one (or
    // for another speed or starting offset) Init lays the road out itself.
    std::shared_ptr<const RoadLayout> LaidOutRoad;
    std::vector<engine::SplineSample> EndRoadSplineSampleList;
    bool isInit = false;
    float RoadOffset = 0.0f;

    void Fields(engine::FieldVisitor& v) override;
    // Puts the pieces the runner is coming to on the road and takes those it has passed off.
    void Update() override;

    // Builds the road for RoadPointList from LaidOutRoad (drawing the rolls' sides), or on a replay
    // keeps the first build, and runs `callback` once the road is ready: 0.1 s of fixed steps after
    // a first build, at once on a replay. A road track that cannot be built (only when it was not
    // laid out by the chart's load) is logged as an error and `callback` never runs. The pieces
    // near the start are on the road by then; a replay puts them back there from their pools.
    void Init(RunHandle run, std::function<void()> callback);
    // Shows or hides the road surface pieces (start and end road included; edges, pipe, ramps
    // and lines stay as they are).
    void SetRoadActive(bool active);
    bool roadActive() const { return _roadActive; }
    // The pipe around the road for a special stretch of the scenery track, clipped to the event's
    // start and end; only the first call makes one.
    void CreatePip(const MusicPoint& point);
    // The stretch the pipe was asked for; empty until then.
    const std::optional<MusicPoint>& pipPoint() const { return _pipPoint; }
    // Plays the burst of the next break line the runner passes.
    void ShowBreakRoadParticle();

    // The runner's per-step position at `musicPercent` of the run, from the precomputed samples.
    SplineSamplePoint GetSamplePoint(float musicPercent) const;
    engine::SplineSample GetSceneTempoSampPoint(float time) const;
    // One sample per tile, 0.1 s ahead of its beat.
    std::vector<engine::SplineSample> GetTempoSamplePoint(const MusicPointList& tempoPointList) const;
    // Samples every 0.1 s along a trail's duration.
    std::vector<engine::SplineSample> GetTempoSamplePoint(const MusicPoint& musicPoint) const;
    // The same into `samples` (emptied first), for a caller that keeps its room.
    void GetTempoSamplePoint(const MusicPoint& musicPoint, std::vector<engine::SplineSample>& samples) const;
    // (lateral position, height, 0) of a tile at `startTime` near a jump; zero away from jumps.
    glm::vec3 GetTempoJumpPos(float startTime) const;
    float GetPlayerJumpPosY(int jumpTimes) const;
    std::string_view GetJumpRoadType(int jumpTimes) const;
    bool CheckJumpRoadPos(int jumpTimes, float localPosX) const;

    // The message of a road that could not be built; empty otherwise. A chart's load refuses such
    // a road first, so only a road track handed over without its layout can get here.
    const std::string& buildError() const { return _buildError; }
    const RoadBuilder* builder() const { return _builder.get(); }
    // The road's samples, one per 0.02 s of song time (made as they are asked for, a window at a time).
    std::size_t roadSampleCount() const { return _roadSampling.size; }
    const engine::SplineSample& RoadSample(std::size_t k) const;
    const std::vector<RoadSplinePoint>& splinePointList() const;
    const std::vector<PercentPoint>& percentPoints() const;
    const std::vector<JumpRampLayout>& jumpRoadList() const { return _jumpRoadList; }
    // One entry per piece of the road, empty while the piece is not on the road. The surface pieces
    // in order, then the run-up and the run-out road.
    const std::vector<engine::Weak<engine::Node>>& roadList() const { return _roadList; }
    // The percents of the road curve each surface piece covers, in the order of roadList().
    const std::vector<std::pair<float, float>>& surfacePieces() const { return _surfacePieces; }
    // Two per surface piece (left, right), in the order of the surface pieces.
    const std::vector<engine::Weak<engine::Node>>& roadSideList() const { return _roadSideList; }
    // One per jump and one per gap, in order.
    const std::vector<engine::Weak<engine::Node>>& jumpRoads() const { return _jumpRoadNodes; }
    const std::vector<engine::Weak<engine::Node>>& breakRoadLineList() const { return _breakRoadLineList; }
    // The strip whose glow and scroll every edge strip shows (it draws nothing itself).
    RoadSide* roadSideLook() const;
    // Pieces on the road now: surface pieces, ramps and break lines.
    std::size_t standingPieces() const;
    const std::vector<engine::Weak<engine::Node>>& percentList() const { return _percentList; }
    engine::Node* roadPip() const { return _roadPip.get(); }
    engine::SplineComputer* roadSpline() const { return _roadSplineComputer.get(); }
    engine::SplineComputer* startRoadSpline() const { return _startRoadSpline.get(); }
    engine::SplineComputer* endRoadSpline() const { return _endroadSpline.get(); }
    int passBreakRoad() const { return _passBreakRoad; }

private:
    void FindCurves();
    void TakeTemplates();
    engine::Node* MakePiece(const engine::Weak<engine::Node>& fab) const;
    void BuildPools();
    // A piece from `pool` under the road, placed as its template is.
    engine::Node* TakePiece(const engine::Weak<framework::MonoPool>& pool, const engine::Weak<engine::Node>& fab);
    static void GiveBack(engine::Weak<engine::Node>& slot);
    void CreateRoad();
    void MakeSurface(std::size_t i);
    void FreeSurface(std::size_t i);
    void CreateRoadSide(std::size_t piece, float clipFrom, float clipTo);
    void CreateStartRoad();
    void CreateEndRoad();
    void CreateRoadSideLook();
    void CreateJumpRoad();
    void MakeJumpRoad(std::size_t j);
    void CreatePercentNum();
    void CreateBreakRoadLine();
    void MakeBreakLine(std::size_t k);
    // Brings the pieces on the road up to `clock`; throws when a piece cannot be made.
    void AdvancePieces(float clock);
    // The same during the run: a piece that cannot be made is logged and left off the road.
    void PlacePieces(float clock);
    // Takes every piece off the road, to be placed again from the start.
    void ClearPieces();
    float RunClock() const;
    float PercentOf(float time) const { return MusicTime > 0.0f ? time / MusicTime : 0.0f; }
    // The road curve at a percent; a default sample before the road exists.
    engine::SplineSample RoadAt(float percent) const;
    const JumpRampLayout& Ramp(int jumpTimes) const;
    const MusicPoint& JumpPoint(int jumpTimes) const;
    float PlayerSpeed() const;

    RunHandle _run;
    int _passBreakRoad = 0;
    std::unique_ptr<RoadBuilder> _builder;
    // The samples around the runner: a long road does not keep one per step of its whole length.
    static constexpr std::size_t kSampleWindow = 256, kSamplesBehind = 32;
    EvenSampling _roadSampling;
    mutable std::vector<engine::SplineSample> _sampleWindow;
    mutable std::size_t _windowFirst = 0;
    std::vector<engine::Weak<engine::Node>> _roadList;  // surface pieces, start and end road included
    std::vector<engine::Weak<engine::Node>> _roadSideList;
    std::vector<std::pair<float, float>> _surfacePieces;  // percents of each surface piece
    PieceWindow _surfaceWindow;
    PieceWindow _jumpWindow;
    PieceWindow _breakWindow;
    engine::Weak<Road> _roadLead;  // the run-up road: every surface piece shows its material
    engine::Weak<engine::Node> _roadSideLook;
    engine::Weak<framework::MonoPool> _roadPool;
    engine::Weak<framework::MonoPool> _roadSidePool;
    // One pool of ramps per kind of layout (narrow, wide), so that a ramp taken again finds its
    // models already made.
    engine::Weak<framework::MonoPool> _jumpRoadPools[2];
    engine::Weak<framework::MonoPool> _breakLinePool;
    // The jumps start in time order, none lasting more than _longestJump: a tile looks only at
    // the few that may hold it.
    bool _jumpsByStart = false;
    float _longestJump = 0.0f;
    std::vector<JumpRampLayout> _jumpRoadList;           // one per jump, in order
    std::vector<engine::Weak<engine::Node>> _jumpRoadNodes;  // the ramps of _jumpRoadList
    std::vector<engine::Weak<engine::Node>> _breakRoadLineList;
    std::vector<engine::Weak<engine::Node>> _percentList;
    engine::Weak<engine::Node> _roadPip;
    engine::Weak<engine::Node> _roadRoot;  // where the pieces go: the run controller's Road
    // From "GameFab"; held weakly, since the template store may replace them between runs.
    engine::Weak<engine::Node> _roadFab;
    engine::Weak<engine::Node> _jumpRoadFab;
    engine::Weak<engine::Node> _pipRoadFab;
    engine::Weak<engine::Node> _roadSideFab;
    engine::Weak<engine::Node> _gamePercentFab;
    engine::Weak<engine::Node> _breakLineFab;
    engine::Weak<engine::SplineComputer> _roadSplineComputer;
    engine::Weak<engine::SplineComputer> _startRoadSpline;
    engine::Weak<engine::SplineComputer> _endroadSpline;
    std::string _buildError;
    bool _roadActive = true;
    std::optional<MusicPoint> _pipPoint;
};

}  // namespace lumo
