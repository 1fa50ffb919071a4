#pragma once

namespace lumo {

// What a barrier hit needs of the runner: its fall (touch off, clock stopped, music paused, the
// revival offer after the fall). The runner component on the run controller's `PlayerTransform`
// implements it; the barrier controller finds it there by type.
class BarrierRunner {
public:
    virtual ~BarrierRunner() = default;
    virtual void CrashBarrier() = 0;
};

}  // namespace lumo
