#pragma once

#include <array>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/expand_behaviour.h"
#include "shared/run_state.h"

namespace engine {
class Node;
}

namespace lumo {

class BarrierCtr;

// An obstacle beside a beat tile: one or two models ("model0", "model1") placed so that none
// stands on the tile's lane. The runner's collider reports a hit on a model and leaving the
// barrier's own volume.
class Barrier final : public framework::ExpandBehaviour {
public:
    LUMO_COMPONENT(Barrier)

    // A passed barrier goes back to the pool this long after.
    static constexpr float RecycleDelay = 1.0f;

    int Number = 0;
    RunHandle GameController;  // the run it stands in
    engine::Weak<lumo::BarrierCtr> BarrierCtr;
    int TempoNumber = 0;

    void Awake() override;
    // Placement beside a tile at lateral position `tempoX`. Throws std::runtime_error when the
    // template lacks "model0" or "model1".
    void Init(float tempoX);
    // Puts the models so that none is on the tile's lane.
    void SetLocalPosX(float tempoX);
    void CrashBarrier();
    void PassBarrier();

    engine::Node* model0() const { return _model0.get(); }
    engine::Node* model1() const { return _model1.get(); }
    bool twoModel() const { return _twoModel; }
    bool isCrash() const { return _isCrash; }
    float offSetX() const { return _offSetX; }

private:
    void FindModels();

    // The lane offsets a single model may take.
    static constexpr std::array<float, 4> _offsetxArr{-6.0f, -2.0f, 2.0f, 6.0f};

    engine::Weak<engine::Node> _model0;
    engine::Weak<engine::Node> _model1;
    float _offSetX = 0.0f;
    bool _twoModel = false;
    bool _isCrash = false;
    // The pending return to the pool after a pass; dropped when the barrier is placed again.
    Handle _passWait;
};

}  // namespace lumo
