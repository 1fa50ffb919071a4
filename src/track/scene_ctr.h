#pragma once

#include <memory>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/spline/spline.h"
#include "framework/core/mono_pool.h"
#include "shared/music_json.h"
#include "shared/run_state.h"

namespace lumo {

class RoadCtr;
class ScenesTempo;
class SceneryRunner;

// Plays the chart's scenery track: raises scenery beat objects beside the road every 0.8 s of the
// "Sence_Pre" stretches shortly before the runner gets there, asks the road for the pipe of the
// first "Sence_Ref" stretch, and at each event's time tells the road pieces, camera and HUD what
// changed and switches the runner's effects. Sits on the run controller's node.
class SceneCtr final : public engine::Component {
public:
    LUMO_COMPONENT(SceneCtr)

    static constexpr float SceneTempoDt = 0.8f;  // song seconds between scenery objects
    static constexpr float MakeAhead = 6.0f;     // objects appear this many song seconds early

    std::shared_ptr<MusicPointList> ScenePointList;

    // Restarts the event cursor for `run`. The first call also finds the road controller, builds
    // the object pool and computes the positions; later calls (a replay) keep them. Throws
    // std::runtime_error when there is no run or the node has no road controller, and
    // std::out_of_range when the template store holds no "ScenesTempo".
    void Init(RunHandle run);
    void Update() override;

    // The run clock the objects fade against.
    float runClock() const;
    const std::vector<engine::SplineSample>& sceneTempoSampleList() const { return _sceneTempoSampleList; }
    const std::vector<engine::Weak<ScenesTempo>>& sceneTempoList() const { return _sceneTempoList; }
    framework::MonoPool* sceneTempoPool() const { return _sceneTempoPool.get(); }
    int currentNum() const { return _currentNum; }
    bool isInit() const { return _isInit; }

private:
    void ComputePositions();
    void MakeObjects(float clock);
    void HandleSceneEvent(float clock);
    // The runner on the run controller's `PlayerTransform`, when there is one.
    SceneryRunner* Runner() const;
    // The runner drops its Vfx_Ref effect; the road and its pieces leave the special look.
    static void EndSpecialLook(SceneryRunner* runner);

    RunHandle _run;
    engine::Weak<engine::Node> _sceneRoot;  // where the scenery objects go
    engine::Weak<RoadCtr> _roadCtr;
    const engine::Node* _sceneTempoFab = nullptr;
    std::vector<engine::SplineSample> _sceneTempoSampleList;
    std::vector<engine::Weak<ScenesTempo>> _sceneTempoList;
    engine::Weak<framework::MonoPool> _sceneTempoPool;
    int _currentNum = 0;
    bool _isInit = false;
};

}  // namespace lumo
