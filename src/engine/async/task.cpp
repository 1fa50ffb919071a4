/*
 * Logs task failures that nobody read, and hands coroutines waiting on NextFrame to the engine to
 * be resumed.
 */
#include "engine/async/task.h"

#include <spdlog/spdlog.h>

#include "engine/scene/engine.h"

namespace engine {

namespace detail {
void ReportUnobserved(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        spdlog::error("an asynchronous operation failed and nobody awaited it: {}", e.what());
    } catch (...) {
        spdlog::error("an asynchronous operation failed with an unknown error and nobody awaited it");
    }
}
}  // namespace detail

void NextFrame::await_suspend(std::coroutine_handle<> h) const { Engine::Instance().ResumeNextFrame(h); }

// Runs when the coroutine resumes. HasInstance is tested first, so Instance is not called when
// there is no engine.
void NextFrame::await_resume() const {
    if (!Engine::HasInstance() || Engine::Instance().stopping()) throw EngineStopped();
}

}  // namespace engine
