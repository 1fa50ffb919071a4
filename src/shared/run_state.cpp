#include "shared/run_state.h"

namespace lumo {

namespace {
RunHandle& CurrentHandle() {
    static RunHandle current;
    return current;
}
}  // namespace

RunState* RunState::Current() { return CurrentHandle().get(); }

void SetCurrentRun(RunHandle run) { CurrentHandle() = run; }

}  // namespace lumo
