#pragma once

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "shared/run_state.h"

namespace lumo {

// The runner body's contact reports, handed to the tile or barrier the other volume belongs to.
// Nothing is reported while the run is not going (before the first touch, after a crash or a win).
class PlayerCollider final : public engine::Component {
public:
    LUMO_COMPONENT(PlayerCollider)

    RunHandle Run;  // the run the runner is in, handed over at the runner's set-up

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    bool RunGoing() const;
};

}  // namespace lumo
