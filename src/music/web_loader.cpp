/*
 * Carries out a web request as a coroutine and reports the outcome through a handler's callbacks.
 * LoadAsync subscribes both callbacks before calling Run, so they are in place however soon the
 * response arrives. The handler's operation and the coroutine share the request, and Run checks
 * after its wait whether the handler was released in the meantime.
 */
#include "music/web_loader.h"

#include <spdlog/spdlog.h>

#include "engine/net/web_client.h"

namespace lumo {

namespace {

// The handler's view of a web request.
class WebOperation final : public framework::RequestOperation {
public:
    explicit WebOperation(std::shared_ptr<engine::WebRequest> request) : request_(std::move(request)) {}
    bool IsDone() const override { return request_->IsDone(); }
    // Run holds its own reference, so the request object outlives the abort while the coroutine
    // still waits on it.
    void Dispose() override { request_->Abort(); }

private:
    std::shared_ptr<engine::WebRequest> request_;
};

framework::WebRequestResult ToResult(engine::WebResponse&& r) {
    framework::WebRequestResult out;
    out.url = std::move(r.url);
    out.httpStatus = r.status;
    out.networkError = r.networkError;
    out.httpError = r.httpError;
    out.error = std::move(r.error);
    out.text = std::move(r.text);
    out.bytes = std::move(r.body);
    return out;
}

engine::Task<std::shared_ptr<WebLoadHandler>> Run(std::shared_ptr<WebLoadHandler> handler,
                                                  std::shared_ptr<engine::WebRequest> request) {
    auto result = ToResult(co_await *request);
    request.reset();  // the response is ours now; the transfer is gone
    if (!handler->IsValid()) co_return handler;  // released meanwhile: nobody to tell

    // Comes before the state is tested, as that state picks the callback to run.
    handler->OnComplete(result);
    if (handler->RequestResultState == framework::RequestResultState::Error) {
        spdlog::warn("web load failed: {}", result.error);
        handler->InvokeFail(framework::RequestResultState::Error);
    } else {
        // The local copy, not the handler's: a callback may release the handler.
        handler->InvokeSuccess(result);
    }
    co_return handler;
}

}  // namespace

WebLoadTask WebLoader::LoadAsync(std::string url, Success success, Fail fail) {
    auto handler = std::make_shared<WebLoadHandler>();
    handler->OnSuccess.Subscribe(std::move(success));
    handler->OnFail.Subscribe(std::move(fail));
    engine::WebRequestOptions options;
    options.expect = engine::WebExpect::Text;
    auto request = engine::WebClient::Instance().Start(std::move(url), options);
    // Copies the pointer before the move into Run leaves `request` null.
    handler->Task = std::make_shared<WebOperation>(request);
    // Run gets a copy of the handler because the returned load takes this one.
    auto task = Run(handler, std::move(request));
    return WebLoadTask(std::move(handler), std::move(task));
}

}  // namespace lumo
