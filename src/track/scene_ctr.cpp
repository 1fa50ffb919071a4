#include "track/scene_ctr.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/event_center.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "track/piece_window.h"
#include "track/road_ctr.h"
#include "track/scenery_runner.h"
#include "track/scenes_tempo.h"

namespace lumo {

using framework::EventCenter;
using framework::EventID;

namespace {
// An object goes back to the pool in its first frame past its time, not at it.
constexpr float kStandingSlack = 0.1f;
}  // namespace

void SceneCtr::Init(RunHandle run) {
    _currentNum = 0;
    _run = run;
    if (_isInit) return;  // a replay: positions, objects and pipe stay
    _roadCtr = GetComponent<RoadCtr>();
    if (!_run || !_roadCtr)
        throw std::runtime_error("SceneCtr on \"" + node()->name() + "\" needs a run and a RoadCtr beside it");
    _sceneRoot = node()->Find("Game_3D/Scene");
    if (!_sceneRoot) throw std::runtime_error("SceneCtr: the scenery needs \"Game_3D/Scene\" under \"" + node()->name() + "\"");
    _sceneTempoFab = FabManager::Instance().GetFabByName(FolderLabel::GameFab, GameFabName::ScenesTempo);
    if (!_sceneTempoFab) throw std::runtime_error("SceneCtr: the template store has no \"GameFab\" folder");
    if (!_sceneTempoFab->GetComponent<ScenesTempo>())
        throw std::runtime_error("SceneCtr: template \"ScenesTempo\" carries no ScenesTempo component");
    _sceneTempoPool = framework::MonoPool::BuildPool(_sceneTempoFab, false, "MonoPool");
    ComputePositions();
    // One object per position: the list never grows while the run goes.
    _sceneTempoList.reserve(_sceneTempoSampleList.size());
    // The pool gets, now, as many objects as stand beside the road at once (each from MakeAhead
    // before its time until a step after RecycleAfter past it), so none is made, with its meshes
    // and material, in the middle of the first run.
    std::vector<PieceWindow::Span> standing;
    standing.reserve(_sceneTempoSampleList.size());
    const float musicTime = _roadCtr->MusicTime;
    for (const engine::SplineSample& sample : _sceneTempoSampleList) {
        const float x = static_cast<float>(sample.percent) * musicTime;
        standing.push_back({x - MakeAhead, x + ScenesTempo::RecycleAfter + kStandingSlack});
    }
    if (auto* pool = _sceneTempoPool.get()) pool->PreLoad(static_cast<int>(PieceWindow::MostAtOnce(standing)));
    _isInit = true;
}

void SceneCtr::ComputePositions() {
    _sceneTempoSampleList.clear();
    if (!ScenePointList) return;
    RoadCtr& road = *_roadCtr;
    MusicPointList& events = *ScenePointList;
    for (std::size_t i = 0; i < events.size(); ++i) {
        MusicPoint& ev = events[i];
        const float t0 = ev.startTime;
        const float t1 = i + 1 < events.size() ? events[i + 1].startTime : road.MusicTime;
        if (ev.tag == SceneTag::Sence_Pre) {
            // The tolerance keeps a stretch of a whole number of steps (2.4 s) from losing its
            // last position to float rounding.
            const double steps = (static_cast<double>(t1) - t0) / SceneTempoDt + 1e-5;
            const int n = steps > 0.0 ? static_cast<int>(std::floor(steps)) : 0;
            for (int j = 0; j < n; ++j)
                _sceneTempoSampleList.push_back(road.GetSceneTempoSampPoint(t0 + static_cast<float>(j) * SceneTempoDt));
        } else if (ev.tag == SceneTag::Sence_Ref) {
            ev.endTime = t1;
            road.CreatePip(ev);
        }
    }
}

float SceneCtr::runClock() const {
    const RunState* run = _run.get();
    return run ? run->songTime() : 0.0f;
}

void SceneCtr::Update() {
    if (!_isInit || !_run || !_roadCtr) return;
    const float clock = _run->songTime();
    MakeObjects(clock);
    HandleSceneEvent(clock);
}

void SceneCtr::MakeObjects(float clock) {
    framework::MonoPool* pool = _sceneTempoPool.get();
    if (!pool) return;
    const float musicTime = _roadCtr->MusicTime;
    engine::Node* parent = _sceneRoot.get();
    for (std::size_t i = _sceneTempoList.size(); i < _sceneTempoSampleList.size(); ++i) {
        const engine::SplineSample& sample = _sceneTempoSampleList[i];
        const float x = static_cast<float>(sample.percent) * musicTime;
        if (clock < x - MakeAhead) break;
        framework::IMonoPoolObject* pooled = pool->GetObjectFromPool();
        if (!pooled) return;
        engine::Node* n = pooled->OwnerTransform();
        n->SetParent(parent, true);
        n->SetPositionAndRotation(sample.position, sample.rotation);
        auto* tempo = n->GetComponent<ScenesTempo>();
        tempo->SceeCtr = this;
        tempo->TempoTime = x;
        tempo->Number = static_cast<int>(i);
        tempo->Init();
        _sceneTempoList.emplace_back(tempo);
    }
}

SceneryRunner* SceneCtr::Runner() const {
    // The runner is made afresh at every set-up, so it is looked up, never kept.
    engine::Node* runner = _run ? _run->runner() : nullptr;
    return runner ? runner->GetComponent<SceneryRunner>() : nullptr;
}

void SceneCtr::EndSpecialLook(SceneryRunner* runner) {
    if (runner) runner->ShowVfx_RefParticle(false);
    auto& center = EventCenter::Instance();
    center.Notice(EventID::ChangeRoadMaterial, 0);
    center.Notice(EventID::EndChangeRoadColor);
    center.Notice(EventID::EndSence_Ref);
}

void SceneCtr::HandleSceneEvent(float clock) {
    if (!ScenePointList || _currentNum >= static_cast<int>(ScenePointList->size())) return;
    const MusicPoint& ev = (*ScenePointList)[static_cast<std::size_t>(_currentNum)];
    if (clock < ev.startTime) return;
    SceneryRunner* runner = Runner();
    if (ev.tag == SceneTag::Sence_Ref) {
        auto& center = EventCenter::Instance();
        center.Notice(EventID::ChangeRoadMaterial, 1);
        center.Notice(EventID::StartChangeRoadColor);
        center.Notice(EventID::StartSence_Ref);
        if (runner) runner->ShowVfx_RefParticle(true);
        _run->SetShowBarrier(true);
    } else if (ev.tag == SceneTag::Sence_Tra) {
        EndSpecialLook(runner);
        // A transition holds the cursor until its end, repeating its notices each frame, and the
        // runner carries its effect meanwhile.
        if (clock < ev.endTime) {
            if (runner) runner->ShowScene_TraParticle(true);
            return;
        }
        if (runner) runner->ShowScene_TraParticle(false);
    } else if (ev.tag == SceneTag::Sence_Pre || ev.tag == SceneTag::Sence_Ver) {
        EndSpecialLook(runner);
    }
    ++_currentNum;
}

}  // namespace lumo
