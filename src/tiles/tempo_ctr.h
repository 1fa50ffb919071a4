#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/spline/spline.h"
#include "framework/core/deferred_actions.h"
#include "framework/core/expand_behaviour.h"
#include "framework/core/pool_group.h"
#include "shared/music_json.h"
#include "shared/run_state.h"

namespace engine {
class Node;
}

namespace lumo {

class RoadCtr;

// Turns the chart's tempo track into beat tiles: at set-up it cuts held normal tiles into short
// sub-tiles, gives every tile a lane and a score and sums the run's maximum; during the run it
// takes tiles from pools 4 s before their time (held ones too) and keeps count of the tiles
// already resolved. It also keeps the trails' payout beat, one for the whole run from its set-up,
// so every trail pays on the same steps whenever it was put on the road.
// Sits on the run controller's node beside the road builder.
class TempoCtr final : public framework::ExpandBehaviour {
public:
    LUMO_COMPONENT(TempoCtr)

    // The sideways distance within which the runner meets a tile.
    static constexpr float TempoGetOffsetX = 1.5f;
    static constexpr float SubTileStep = 0.075f;  // spacing of a held tile's sub-tiles
    // A tile coming more than this after the one before may be given the next lane over.
    static constexpr float LaneMoveGap = 0.4f;
    static constexpr float SpawnLead = 4.0f;       // tiles appear this long before their time
    static constexpr float RecycleDelay = 1.0f;    // a met tile leaves the road this long after
    static constexpr float ColorPeriod = 0.1f;
    // A tile still on the road this long after its time (its end, for a held one) goes back to its
    // pool: the runner passed it without touching it (under a jump it did not take, a trail never
    // entered) and it stays unjudged.
    static constexpr float LeftBehind = 2.0f;

    std::shared_ptr<MusicPointList> TempoPointList;

    // Prepares the track and the pools for `run`; needs the built road beside it.
    void Init(RunHandle run);
    void GetTempo(int num);
    void MissTempo();
    void ClearCrashTempo(int num);
    void RecycleTempo(int num);
    void ClearTempo();
    // The sideways offset of tile `num`, for putting the runner back after a crash.
    float GetLocalPosX(int num) const;
    // Road samples every 0.1 s along an event's duration.
    std::vector<engine::SplineSample> GetSamplePoint(const MusicPoint& musicPoint) const;
    // The same into `samples` (emptied first).
    void GetSamplePoint(const MusicPoint& musicPoint, std::vector<engine::SplineSample>& samples) const;
    void ChangeColor();
    // The trails' payout beat falls on this fixed step. The controller keeps the beat in its own
    // fixed step, which comes before any tile's.
    bool PayoutDue() const;

    // Expands held normal tiles, assigns lanes and scores and adds the maximum to the run's
    // AllScore. The run must be known first (Init does).
    void DealTempoPointList();
    // Inserts `made` into `list` one by one, in order, each just after the last event of the list
    // that starts earlier than it (before any of the same time), or at the front.
    static void InsertAfterLastEarlier(MusicPointList& list, MusicPointList made);
    // The lane of a tile after one in `prevLane`, `gap` seconds later. `draw` yields -1, 0 or 1;
    // `cuntNum` counts tiles kept in the previous lane.
    static int NextLane(int prevLane, bool prevIsFlash, float gap, bool isTrail, bool isFlash, int& cuntNum,
                        const std::function<int()>& draw);
    // The score of a tile and what it adds to the run's maximum.
    static int ScoreOf(const MusicPoint& point);
    static int MaxScoreOf(const MusicPoint& point);

    void Awake() override;
    // Pending recycles must not reach a controller that is gone.
    void OnDestroy() override;
    // Spawning. The base's fixed-step waits are not run here; the controller schedules only
    // per-frame waits.
    void FixedUpdate() override;

    int passedNum() const { return _passedNum; }
    // Whether tile `num` has been put on the road in this run; a tile is put there once at most.
    bool spawned(int num) const;
    int colorNum() const { return _colorNum; }
    int cuntNum() const { return _cuntNum; }
    bool isInit() const { return _isInit; }
    lumo::RoadCtr* roadCtr() const;
    // The live tile in slot `num`, or null.
    engine::Node* TileAt(int num) const;
    const std::vector<engine::SplineSample>& tempoPointSampleList() const { return _tempoPointSampleList; }
    // The most score popups of this chart standing at once, each shown for `life` seconds.
    std::size_t MostScoresAtOnce(float life) const;
    const framework::PoolGroup<std::string>& tempoPoolGroup() const { return *_tempoPoolGroup; }

private:
    void CreatePool();
    void PrepareTrails();
    void CreateTempo();
    // Whether tile i is never put on the road: a kind without a template, or a trail not held.
    bool Never(std::size_t i) const;
    // Advances the payout beat by one fixed step.
    void PayoutStep();
    void RecycleLeftBehind();
    void SpawnTempo(int i);
    bool Holds(int num) const;
    void CancelRecycle(std::size_t slot);

    std::vector<engine::SplineSample> _tempoPointSampleList;
    std::vector<engine::Weak<engine::Node>> _tempoTransformList;
    // The templates the pools were built from; a destroyed one reads as absent.
    std::vector<engine::Weak<engine::Node>> _tempoFab;
    int _colorNum = 0;
    RunHandle _run;
    engine::Weak<engine::Node> _game3D;  // where the tiles go
    engine::Weak<lumo::RoadCtr> _roadCtr;
    std::unique_ptr<framework::PoolGroup<std::string>> _tempoPoolGroup;
    int _passedNum = 0;
    int _cuntNum = 0;
    bool _isInit = false;
    // Per tile: its kind has a pool (tiles of an unknown kind are never shown).
    std::vector<char> _spawnable;
    // Per tile: put on the road in this run. Spawning scans from the first tile not yet put
    // there, not from the resolved count: tiles that are never resolved would hold the count
    // back, and a scan from it would put tiles already recycled back on the road behind the runner.
    std::vector<char> _spawned;
    std::size_t _spawnFrom = 0;
    std::size_t _liveFrom = 0;  // tiles below it are off the road for good
    std::int64_t _payoutFrom = 0;   // the fixed step of the set-up: the beat counts from the next
    float _payoutWait = 0.0f;       // scaled fixed-step time since the last payout
    std::int64_t _payoutStep = -1;  // the fixed step the beat last fell on
    bool _sortedByTime = false;  // then a scan may stop at the first tile not yet due
    // Per slot: the pending recycle of a met tile. Cancelled whenever the slot is emptied, so a
    // recycle only ever finds the tile it was made for, even when the pool hands the same object
    // out again.
    std::vector<framework::DeferredActions::Handle> _recycleTimers;
};

}  // namespace lumo
