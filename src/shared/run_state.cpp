/*
 * Holds the handle to the run on screen; lookups go through RunHandle::get(), so a run whose
 * controller is gone counts as no run and Instance() throws.
 */
#include "shared/run_state.h"

#include <stdexcept>

#include "engine/scene/services.h"

namespace lumo {

namespace {
RunHandle& TheRun() {
    static RunHandle run;
    return run;
}
}  // namespace

bool RunState::HasInstance() { return TheRun().get() != nullptr; }

RunState& RunState::Instance() {
    RunState* run = TheRun().get();
    if (!run) throw std::logic_error("RunState: no run is on screen");
    return *run;
}

void RunState::SetInstance(RunHandle run) {
    if (run) engine::Services::Adopt(typeid(RunState), "RunState", [] { TheRun() = nullptr; });
    TheRun() = std::move(run);
}

}  // namespace lumo
