#pragma once

#include <memory>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "shared/music_json.h"
#include "shared/run_state.h"

namespace lumo {

class RoadCtr;

// Plays the chart's "Else" track: at its song times the road surface is hidden or shown again,
// one event per frame. Sits on the run controller's node.
class ElseCtr final : public engine::Component {
public:
    LUMO_COMPONENT(ElseCtr)

    std::shared_ptr<MusicPointList> ElseTempoList;

    // Restarts from the first event. Throws std::runtime_error when the node has no run or road
    // controller.
    void Init(RunHandle run);
    void Update() override;

    int currentNum() const { return _currentNum; }
    bool isInit() const { return _isInit; }

private:
    RunHandle _run;
    engine::Weak<RoadCtr> _roadCtr;
    int _currentNum = 0;
    bool _isInit = false;
};

}  // namespace lumo
