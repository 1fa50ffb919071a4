#include "tiles/tempo_ctr.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/math/math.h"
#include "engine/random/random.h"
#include "engine/time/time.h"
#include "framework/core/event_center.h"
#include "framework/core/mono_pool.h"
#include "framework/core/timer_manager.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "tiles/tempo_base.h"
#include "tiles/tempo_tr.h"
#include "track/piece_window.h"
#include "track/road_ctr.h"

namespace lumo {

void TempoCtr::Awake() { ChangeColor(); }

void TempoCtr::OnDestroy() {
    for (std::size_t i = 0; i < _recycleTimers.size(); ++i) CancelRecycle(i);
    ExpandBehaviour::OnDestroy();
}

void TempoCtr::CancelRecycle(std::size_t slot) {
    if (slot >= _recycleTimers.size()) return;
    if (auto& timer = _recycleTimers[slot]) {
        timer->ClearAction();
        timer.reset();
    }
}

void TempoCtr::Init(RunHandle run) {
    _run = run;
    _roadCtr = GetComponent<lumo::RoadCtr>();
    if (!_run || !_roadCtr)
        throw std::runtime_error("tiles: \"" + node()->name() + "\" needs a run and a RoadCtr beside the TempoCtr");
    _game3D = node()->Find("Game_3D");
    if (!_game3D) throw std::runtime_error("tiles: \"" + node()->name() + "\" has no \"Game_3D\" node to put tiles under");
    if (!TempoPointList) throw std::runtime_error("tiles: no tempo track was handed over before Init");

    DealTempoPointList();
    ClearTempo();
    for (std::size_t i = 0; i < _recycleTimers.size(); ++i) CancelRecycle(i);
    _tempoTransformList.clear();
    _tempoPointSampleList = _roadCtr->GetTempoSamplePoint(*TempoPointList);
    _tempoTransformList.resize(_tempoPointSampleList.size());
    _recycleTimers.assign(_tempoPointSampleList.size(), nullptr);
    _colorNum = 0;
    _passedNum = 0;
    _cuntNum = 0;
    _spawned.assign(_tempoPointSampleList.size(), 0);
    _spawnFrom = 0;
    _liveFrom = 0;
    // The beat every trail pays on runs from here, as it would for trails laid now.
    _payoutFrom = engine::Time::fixedStepCount();
    _payoutWait = 0.0f;
    _payoutStep = -1;
    _sortedByTime = std::is_sorted(TempoPointList->begin(), TempoPointList->end(),
                                   [](const MusicPoint& a, const MusicPoint& b) { return a.startTime < b.startTime; });
    CreatePool();
    _isInit = true;
}

int TempoCtr::ScoreOf(const MusicPoint& point) {
    const std::string& tag = point.tag;
    if (tag == TempoTag::Tempo_n) return 5;
    if (tag == TempoTag::Tempo_p || tag == TempoTag::Tempo_f) return 50;
    if (tag == TempoTag::Tempo_sf || tag == TempoTag::Tempo_flash) return 100;
    if (tag == TempoTag::Tempo_fff) return 200;
    if (tag == TempoTag::Tempo_tr) return 10;
    return 0;
}

int TempoCtr::MaxScoreOf(const MusicPoint& point) {
    if (point.tag != TempoTag::Tempo_tr) return ScoreOf(point);
    // One payout every 0.075 s of the trail, whole payouts only.
    const float payouts = (point.endTime - point.startTime) / SubTileStep;
    return 10 * static_cast<int>(payouts);
}

int TempoCtr::NextLane(int prevLane, bool prevIsFlash, float gap, bool isTrail, bool isFlash, int& cuntNum,
                       const std::function<int()>& draw) {
    // One lane sideways, the outer lanes always inward.
    auto drift = [](int lane, int r) { return lane == 0 ? 1 : lane == 3 ? 2 : lane + r; };
    int lane = prevLane;
    if (prevIsFlash) {
        // The runner comes out of the other portal, two lanes over.
        lane = prevLane <= 1 ? prevLane + 2 : prevLane - 2;
    } else {
        bool moved = false;
        if (gap > LaneMoveGap) {
            const int candidate = drift(prevLane, draw());
            if (candidate != prevLane) {
                lane = candidate;
                moved = true;
            }
        }
        if (!moved) {
            int p = prevLane;
            if (!isTrail) {
                ++cuntNum;
                if (gap >= LaneMoveGap && cuntNum >= 10) {
                    p = drift(p, draw());
                    cuntNum = 0;
                }
            }
            lane = p;
        }
    }
    // A portal stands in the runner's lane.
    if (isFlash) lane = prevLane;
    return lane;
}

void TempoCtr::DealTempoPointList() {
    RunState* run = _run.get();
    if (!run) throw std::logic_error("tiles: DealTempoPointList needs the run; call Init");
    MusicPointList& list = *TempoPointList;

    // Held normal tiles become a row of sub-tiles.
    MusicPointList made;
    for (const MusicPoint& held : list) {
        if (held.tag != TempoTag::Tempo_n || !held.longPress) continue;
        const int n = engine::math::RoundToInt((held.endTime - held.startTime) / SubTileStep);
        for (int k = 0; k < n; ++k) {
            MusicPoint sub;
            sub.startTime = held.startTime + static_cast<float>(k) * SubTileStep;
            sub.endTime = held.endTime;
            sub.nextDis = held.nextDis;
            sub.previousDis = held.previousDis;
            sub.tag = held.tag;
            sub.keyName = held.keyName;
            sub.logoId = held.logoId;
            sub.longTempo_n = true;
            sub.longPress = false;
            made.push_back(std::move(sub));
        }
    }
    std::erase_if(list, [](const MusicPoint& p) { return p.tag == TempoTag::Tempo_n && p.longPress; });
    InsertAfterLastEarlier(list, std::move(made));

    const auto draw = [] { return engine::Random::Range(-1, 2); };
    int allScore = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        MusicPoint& p = list[i];
        if (i == 0) {
            p.roadNum = engine::Random::Range(1, 3);
        } else {
            const MusicPoint& prev = list[i - 1];
            p.roadNum = NextLane(prev.roadNum, prev.tag == TempoTag::Tempo_flash, p.startTime - prev.startTime,
                                 p.tag == TempoTag::Tempo_tr, p.tag == TempoTag::Tempo_flash, _cuntNum, draw);
        }
        p.score = ScoreOf(p);
        allScore += MaxScoreOf(p);
    }
    run->AddAllScore(allScore);
}

void TempoCtr::InsertAfterLastEarlier(MusicPointList& list, MusicPointList made) {
    if (made.empty()) return;
    // Inserting one by one into the list, each after the last event that starts earlier than it
    // (found by scanning from the end), costs the list's length per event: hours for a long held
    // tile before a long track. The same places, found in logarithmic time: the last event earlier
    // than x is always one that starts earlier than everything after it (a "record"), and those
    // records start later the further on they are, so the one wanted is the latest record before x.
    // The order is kept as links between indices (the list's events, then the made ones), and the
    // events are moved into it once at the end: a 3-hour chart's tiles are not copied into list
    // nodes beside the chart's own, which set the run's peak memory.
    const std::size_t n = list.size();
    const std::size_t total = n + made.size();
    constexpr std::size_t kEnd = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> next(total, kEnd);
    for (std::size_t i = 0; i + 1 < n; ++i) next[i] = i + 1;
    std::size_t head = n > 0 ? 0 : kEnd;
    std::map<float, std::size_t> records;
    float later = std::numeric_limits<float>::infinity();  // the earliest start after this point
    for (std::size_t i = n; i-- > 0;) {
        if (list[i].startTime < later) {
            records.emplace(list[i].startTime, i);
            later = list[i].startTime;
        }
    }
    for (std::size_t k = 0; k < made.size(); ++k) {
        const std::size_t id = n + k;
        const float x = made[k].startTime;
        auto after = records.lower_bound(x);  // the first record not earlier than x
        if (after == records.begin()) {
            next[id] = head;  // nothing is earlier: at the front
            head = id;
        } else {
            const std::size_t before = std::prev(after)->second;
            next[id] = next[before];
            next[before] = id;
        }
        // Everything after it starts at x or later; it is a record unless one of them starts at x.
        if (after == records.end() || x < after->first) records.emplace(x, id);
    }
    // The made events join the end of the list, then every event goes to its place: position j
    // takes the event `from[j]`, by following the permutation's cycles.
    list.reserve(total);
    for (MusicPoint& p : made) list.push_back(std::move(p));
    std::vector<std::size_t> from;
    from.reserve(total);
    for (std::size_t id = head; id != kEnd; id = next[id]) from.push_back(id);
    next.clear();
    next.shrink_to_fit();
    std::vector<bool> placed(total, false);
    for (std::size_t start = 0; start < total; ++start) {
        if (placed[start] || from[start] == start) {
            placed[start] = true;
            continue;
        }
        MusicPoint held = std::move(list[start]);
        std::size_t j = start;
        while (from[j] != start) {
            list[j] = std::move(list[from[j]]);
            placed[j] = true;
            j = from[j];
        }
        list[j] = std::move(held);
        placed[j] = true;
    }
}

void TempoCtr::CreatePool() {
    // A replay of the same song keeps its pools: every tile is back in them (ClearTempo), and
    // building them afresh would instantiate every tile again during the next run.
    const std::vector<engine::Node*> fabs = FabManager::Instance().GetDictionaryValues(FolderLabel::TempoFab);
    const bool sameFabs = std::equal(fabs.begin(), fabs.end(), _tempoFab.begin(), _tempoFab.end(),
                                     [](engine::Node* now, const engine::Weak<engine::Node>& built) {
                                         return built.get() == now;
                                     });
    if (!_tempoPoolGroup || !sameFabs) {
        if (_tempoPoolGroup) _tempoPoolGroup->DisposeAllPool(true);
        _tempoPoolGroup = std::make_unique<framework::PoolGroup<std::string>>();
        _tempoFab.assign(fabs.begin(), fabs.end());
        for (engine::Node* fab : fabs)
            _tempoPoolGroup->AddPool(fab->name(), framework::MonoPool::BuildPool(fab, false, "MonoPool"));
    }

    // A kind without a template is reported once and its tiles are left out.
    _spawnable.assign(TempoPointList->size(), 0);
    std::map<std::string, int> missing;
    for (std::size_t i = 0; i < TempoPointList->size(); ++i) {
        const std::string& tag = (*TempoPointList)[i].tag;
        if (_tempoPoolGroup->HasPool(tag))
            _spawnable[i] = 1;
        else
            ++missing[tag];
    }
    for (const auto& [tag, count] : missing)
        spdlog::error("tiles: no template \"{}\" in the \"{}\" folder; its {} tile(s) are not shown", tag,
                      FolderLabel::TempoFab, count);

    // Every tile, held or not, comes on the road from the pools as the runner nears it; the pools
    // get, now, as many of each kind as are on the road at once, so none is made while the run
    // goes. A held tile stays until it has been passed at its end, any other at its start.
    std::map<std::string, std::vector<PieceWindow::Span>> standing;
    for (std::size_t i = 0; i < TempoPointList->size(); ++i) {
        if (Never(i)) continue;
        const MusicPoint& p = (*TempoPointList)[i];
        const float until = p.longPress ? std::max(p.startTime, p.endTime) : p.startTime;
        standing[p.tag].push_back({p.startTime - SpawnLead, until + LeftBehind});
    }
    for (const auto& [tag, spans] : standing)
        _tempoPoolGroup->PreLoad(tag, static_cast<int>(PieceWindow::MostAtOnce(spans)));
    PrepareTrails();
}

std::size_t TempoCtr::MostScoresAtOnce(float life) const {
    // A met tile shows one score; a ridden trail one at every payout beat, each for `life`.
    std::vector<PieceWindow::Span> spans;
    const int perTrail = static_cast<int>(std::ceil(life / TempoTr::LongScoreTime)) + 1;
    for (std::size_t i = 0; TempoPointList && i < TempoPointList->size(); ++i) {
        if (Never(i)) continue;
        const MusicPoint& p = (*TempoPointList)[i];
        const bool trail = p.longPress && p.tag == TempoTag::Tempo_tr;
        const PieceWindow::Span span{p.startTime, (trail ? std::max(p.startTime, p.endTime) : p.startTime) + life};
        for (int k = 0; k < (trail ? perTrail : 1); ++k) spans.push_back(span);
    }
    return PieceWindow::MostAtOnce(spans);
}

void TempoCtr::PrepareTrails() {
    // Every pooled trail lays the chart's longest holds once now, so its curve and mesh tables
    // have the room any trail of this chart needs; a longer trail than before met in the middle
    // of a run would otherwise grow them then. The longest few (by time) are laid, since lane
    // and bends change a trail's length a little.
    constexpr std::size_t kLongest = 3;
    std::vector<std::size_t> longest;
    for (std::size_t i = 0; i < TempoPointList->size(); ++i) {
        const MusicPoint& p = (*TempoPointList)[i];
        if (Never(i) || !p.longPress || p.tag != TempoTag::Tempo_tr) continue;
        longest.push_back(i);
    }
    auto duration = [&](std::size_t i) {
        const MusicPoint& p = (*TempoPointList)[i];
        return p.endTime - p.startTime;
    };
    const std::size_t keep = std::min(kLongest, longest.size());
    std::partial_sort(longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(keep), longest.end(),
                      [&](std::size_t a, std::size_t b) { return duration(a) > duration(b); });
    longest.resize(keep);
    const std::string tag(TempoTag::Tempo_tr);
    if (longest.empty() || !_tempoPoolGroup->HasPool(tag)) return;
    auto* pool = dynamic_cast<framework::MonoPool*>(&_tempoPoolGroup->GetPool(tag));
    if (!pool) return;
    pool->ForEachFree([&](framework::IMonoPoolObject& object) {
        auto* trail = object.OwnerGameObject()->GetComponent<TempoTr>();
        if (!trail) return;
        for (std::size_t i : longest) trail->PrepareFor(*this, (*TempoPointList)[i]);
    });
}

bool TempoCtr::Never(std::size_t i) const {
    const MusicPoint& p = (*TempoPointList)[i];
    return !_spawnable[i] || (p.tag == TempoTag::Tempo_tr && !p.longPress);
}

void TempoCtr::FixedUpdate() {
    if (!_isInit) return;
    PayoutStep();
    auto* road = _roadCtr.get();
    const RunState* run = _run.get();
    if (!road || !road->isInit || !run || !run->runner()) return;
    CreateTempo();
    RecycleLeftBehind();
}

void TempoCtr::CreateTempo() {
    const float now = _run->songTime();
    const MusicPointList& list = *TempoPointList;
    while (_spawnFrom < list.size() && (_spawned[_spawnFrom] || Never(_spawnFrom))) ++_spawnFrom;
    for (std::size_t i = _spawnFrom; i < list.size(); ++i) {
        const MusicPoint& p = list[i];
        if (!(now > p.startTime - SpawnLead)) {
            if (_sortedByTime) break;
            continue;
        }
        if (_spawned[i] || Never(i)) continue;
        SpawnTempo(static_cast<int>(i));
    }
}

void TempoCtr::RecycleLeftBehind() {
    const float now = _run->songTime();
    const MusicPointList& list = *TempoPointList;
    const std::size_t end = std::min(_spawnFrom, list.size());
    bool gone = true;  // every tile before i is off the road for good
    for (std::size_t i = _liveFrom; i < end; ++i) {
        if (_tempoTransformList[i]) {
            const MusicPoint& p = list[i];
            if (now > (p.longPress ? p.endTime : p.startTime) + LeftBehind) RecycleTempo(static_cast<int>(i));
        }
        const bool off = !_tempoTransformList[i] && (_spawned[i] || Never(i));
        if (gone && off) _liveFrom = i + 1;
        gone = gone && off;
    }
}

void TempoCtr::SpawnTempo(int i) {
    const auto index = static_cast<std::size_t>(i);
    MusicPoint& point = (*TempoPointList)[index];
    auto* object = dynamic_cast<framework::IMonoPoolObject*>(_tempoPoolGroup->GetPoolObjectFromPool(point.tag));
    if (!object) throw std::logic_error("tiles: the pool for \"" + point.tag + "\" gave no scene object");
    engine::Node* tile = object->OwnerGameObject();
    _tempoTransformList[index] = tile;
    _spawned[index] = 1;
    tile->SetParent(_game3D.get(), true);
    const engine::SplineSample& sample = _tempoPointSampleList[index];
    tile->SetPositionAndRotation(sample.position, sample.rotation);
    if (auto* component = tile->GetComponent<TempoBase>()) {
        component->GameController = _run;
        component->TempoCtr = this;
        component->Number = i;
        component->MusicPoint = point;
        component->Initialization();
    }
}

lumo::RoadCtr* TempoCtr::roadCtr() const { return _roadCtr.get(); }

bool TempoCtr::spawned(int num) const {
    return num >= 0 && static_cast<std::size_t>(num) < _spawned.size() && _spawned[static_cast<std::size_t>(num)];
}

bool TempoCtr::Holds(int num) const {
    return num >= 0 && static_cast<std::size_t>(num) < _tempoTransformList.size() &&
           static_cast<bool>(_tempoTransformList[static_cast<std::size_t>(num)]);
}

engine::Node* TempoCtr::TileAt(int num) const {
    return Holds(num) ? _tempoTransformList[static_cast<std::size_t>(num)].get() : nullptr;
}

void TempoCtr::GetTempo(int num) {
    ++_passedNum;
    if (!Holds(num)) return;
    const auto slot = static_cast<std::size_t>(num);
    if (_recycleTimers[slot]) return;  // already leaving: the first meeting's second counts
    // Small enough to live inside the callback: the slot's cancellation (RecycleTempo, Init,
    // OnDestroy) guarantees the controller and the tile are still the ones that were met.
    _recycleTimers[slot] = framework::TimerManager::WaitFixedUpdateTimeToDo(RecycleDelay, [this, num] {
        _recycleTimers[static_cast<std::size_t>(num)].reset();
        RecycleTempo(num);
    });
}

void TempoCtr::MissTempo() { ++_passedNum; }

void TempoCtr::ClearCrashTempo(int num) {
    ++_passedNum;
    RecycleTempo(num);
}

void TempoCtr::RecycleTempo(int num) {
    engine::Node* tile = TileAt(num);
    if (!tile) return;
    CancelRecycle(static_cast<std::size_t>(num));
    if (auto* pooled = tile->GetComponent<framework::IMonoPoolObject>()) pooled->RecycleToPool();
    _tempoTransformList[static_cast<std::size_t>(num)] = nullptr;
}

void TempoCtr::PayoutStep() {
    // Counted as a trail's own wait would be: from the step after the set-up, by the scaled step,
    // starting afresh the step after each payout.
    if (engine::Time::fixedStepCount() <= _payoutFrom) return;
    _payoutWait += engine::Time::fixedDeltaTime();
    if (!(_payoutWait >= TempoTr::LongScoreTime)) return;
    _payoutWait = 0.0f;
    _payoutStep = engine::Time::fixedStepCount();
}

bool TempoCtr::PayoutDue() const { return _isInit && _payoutStep == engine::Time::fixedStepCount(); }

void TempoCtr::ClearTempo() {
    for (std::size_t i = 0; i < _tempoTransformList.size(); ++i)
        if (_tempoTransformList[i]) RecycleTempo(static_cast<int>(i));
}

float TempoCtr::GetLocalPosX(int num) const {
    if (engine::Node* tile = TileAt(num)) {
        const auto* component = tile->GetComponent<TempoBase>();
        return component ? component->LocalPosX : 0.0f;
    }
    // Not on the road (yet, or any more): where its lane is; past the last tile, the centre.
    if (TempoPointList && num >= 0 && static_cast<std::size_t>(num) < TempoPointList->size()) {
        const MusicPoint& p = (*TempoPointList)[static_cast<std::size_t>(num)];
        // A held single tile still to come lies where it will be laid, over a jump if it is near one.
        const bool heldSingle = p.longPress && p.tag != TempoTag::Tempo_tr && p.tag != TempoTag::Tempo_flash;
        if (const lumo::RoadCtr* road = _roadCtr.get(); heldSingle && !spawned(num) && road) {
            const glm::vec3 overJump = road->GetTempoJumpPos(p.startTime);
            if (overJump != glm::vec3(0.0f)) return overJump.x;
        }
        if (p.roadNum >= 0 && p.roadNum < 4) return TempoBase::offsetxArr[static_cast<std::size_t>(p.roadNum)];
    }
    return 0.0f;
}

std::vector<engine::SplineSample> TempoCtr::GetSamplePoint(const MusicPoint& musicPoint) const {
    auto* road = _roadCtr.get();
    return road ? road->GetTempoSamplePoint(musicPoint) : std::vector<engine::SplineSample>{};
}

void TempoCtr::GetSamplePoint(const MusicPoint& musicPoint, std::vector<engine::SplineSample>& samples) const {
    samples.clear();
    if (auto* road = _roadCtr.get()) road->GetTempoSamplePoint(musicPoint, samples);
}

void TempoCtr::ChangeColor() {
    _colorNum = _colorNum + 1 > 2 ? 0 : _colorNum + 1;
    framework::EventCenter::Instance().Notice(framework::EventID::ChangeColor, _colorNum);
    WaitUpdateTimeToDo(ColorPeriod, [this] { ChangeColor(); });
}

}  // namespace lumo
