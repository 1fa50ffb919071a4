#pragma once

#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/expand_behaviour.h"
#include "framework/core/mono_pool.h"
#include "shared/run_state.h"
#include "shared/tile_rider.h"

namespace engine {
class Node;
}

namespace lumo {

class Barrier;

// Puts barriers beside beat tiles now and then: only after the run has warmed up (or the scenery
// allowed it), at a chance of 6 in 101 per offered tile and at most one per 5 s of fixed-step
// time. Keeps the barriers of the run by number and the one the runner last hit. Sits on the run
// controller's node.
class BarrierCtr final : public framework::ExpandBehaviour, public TileBarrierMaker {
public:
    LUMO_COMPONENT(BarrierCtr)

    // How long barriers are held back after set-up and after each barrier.
    static constexpr float HoldTime = 5.0f;
    // A tile gets a barrier when a draw from 0 to 100 is at most this.
    static constexpr int ChanceMax = 5;
    static constexpr int kBarriersAtOnce = 3;

    // Set-up for `run` (again on a replay): old barriers go back to the pool and numbering
    // restarts. Throws std::runtime_error without a run, a "Game_3D" node beside it or a "Barrier"
    // template carrying a Barrier component.
    void Init(RunHandle run);
    // Offered by a tile on the road surface: `tile` is its node, `localX` its lateral position.
    void CreateBarrier(engine::Node* tile, float localX, int tempoNumber) override;
    // The barrier `num` was hit: remember it and let the runner fall.
    void CrashBarrier(int num);
    // Revival: the barrier that was hit goes back to the pool.
    void ClearCrashBarrier();
    void RecycleBarrier(int num);

    bool isInit() const { return _isInit; }
    int crashNum() const { return _crashNum; }
    // Barriers made in this run, including emptied entries.
    int barrierCount() const { return static_cast<int>(_barrTransforms.size()); }
    // The live barrier with number `num`, or null.
    lumo::Barrier* BarrierAt(int num) const;
    framework::MonoPool* barrierPool() const { return _barrierPool.get(); }

private:
    // ShowBarrier off now and on again after HoldTime; an earlier pending switch-on is dropped so
    // that it cannot cut the hold short.
    void HoldBarriers();

    RunHandle _run;
    engine::Weak<engine::Node> _game3D;  // where the barriers go
    const engine::Node* _barrierFab = nullptr;
    std::vector<engine::Weak<engine::Node>> _barrTransforms;
    engine::Weak<framework::MonoPool> _barrierPool;
    Handle _showWait;
    bool _isInit = false;
    int _crashNum = -1;
};

}  // namespace lumo
