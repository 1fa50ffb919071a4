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

void NextFrame::await_suspend(std::coroutine_handle<> h) const { Engine::Get().ResumeNextFrame(h); }

void NextFrame::await_resume() const {
    Engine* e = Engine::TryGet();
    if (!e || e->stopping()) throw EngineStopped();
}

}  // namespace engine
