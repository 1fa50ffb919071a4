#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <string>

#include "engine/async/task.h"
#include "framework/core/loader_async_handler.h"

namespace lumo {

using WebLoadHandler = framework::LoaderAsyncHandler<framework::WebRequestResult>;

// A started load. Awaiting it gives its handler once the callbacks have run; the handler is there
// from the start, so a caller can release it (stopping the request, running no callback) early.
class WebLoadTask {
public:
    WebLoadTask(std::shared_ptr<WebLoadHandler> handler, engine::Task<std::shared_ptr<WebLoadHandler>> task)
        : handler_(std::move(handler)), task_(std::move(task)) {}

    const std::shared_ptr<WebLoadHandler>& handler() const { return handler_; }
    engine::Task<std::shared_ptr<WebLoadHandler>>& task() { return task_; }
    bool done() const { return task_.done(); }

    // Awaited through a pointer: GCC 12 copies an awaited lvalue, and a load cannot be copied.
    auto operator co_await() noexcept {
        struct Awaiter {
            WebLoadTask* load;
            bool await_ready() const noexcept { return load->task_.await_ready(); }
            void await_suspend(std::coroutine_handle<> h) { load->task_.await_suspend(h); }
            std::shared_ptr<WebLoadHandler> await_resume() { return load->task_.await_resume(); }
        };
        return Awaiter{this};
    }

private:
    std::shared_ptr<WebLoadHandler> handler_;
    engine::Task<std::shared_ptr<WebLoadHandler>> task_;
};

class WebLoader {
public:
    using Success = std::function<void(const framework::WebRequestResult&)>;
    using Fail = std::function<void(framework::RequestResultState)>;

    // GETs `url`. A network error or an HTTP error status runs `fail(Error)`, anything else
    // `success(response)` with its text and bytes; either may be empty. The request is released
    // afterwards. A callback's exception fails the awaitable.
    static WebLoadTask LoadAsync(std::string url, Success success = {}, Fail fail = {});
};

}  // namespace lumo
