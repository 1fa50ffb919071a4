#pragma once

#include <array>
#include <chrono>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/task.h"

namespace engine {

enum class WebExpect {
    Text,   // the body is also given as text (a leading UTF-8 byte-order mark dropped)
    Bytes,  // the body only, exactly as received
};

struct WebRequestOptions {
    std::chrono::milliseconds connectTimeout{10'000};
    // The whole request, redirects and body included.
    std::chrono::milliseconds totalTimeout{120'000};
    std::size_t maxBytes = 64u * 1024u * 1024u;
    // 0 refuses every redirect.
    int maxRedirects = 5;
    WebExpect expect = WebExpect::Text;
};

struct WebResponse {
    std::string url;       // as asked for
    std::string finalUrl;  // after redirects
    long status = 0;       // the last HTTP status received; 0 for file:// and when none came
    std::vector<uint8_t> body;
    std::string text;      // with WebExpect::Text
    std::string error;     // names the address; empty on success
    // No complete answer: refused, unreachable, timed out, too large, cancelled, or a body shorter
    // than the length the answer declared (cut off, or only a part of the file: a 206, or a
    // Content-Range short of the whole). Nothing is delivered.
    bool networkError = false;
    // An answer with an error status (400 and up); its body is still delivered.
    bool httpError = false;
    // Stopped before it finished, by Abort or because the engine stopped (also a networkError).
    bool cancelled = false;

    bool ok() const { return !networkError && !httpError; }
};

class Engine;
class WebClient;

// One GET in flight. Awaiting it resumes at the async point of a frame, on the main thread, with
// the response (taken out of the request).
class WebRequest {
public:
    WebRequest(std::string url, WebRequestOptions options);
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return response_.url; }
    const WebRequestOptions& options() const { return options_; }
    // Finished, failed or cancelled.
    bool IsDone() const { return done_; }
    // The outcome so far; complete once IsDone.
    const WebResponse& response() const { return response_; }

    // Stops a running request. Its waiter, if any, resumes at the next async point with a
    // cancelled result; a request that already finished keeps its outcome.
    void Abort();

    // When the engine stops before the answer is delivered, the wait ends with EngineStopped (as
    // a wait for the next frame does), so the task unwinds.
    auto operator co_await() noexcept {
        struct Awaiter {
            WebRequest* r;
            bool await_ready() const noexcept { return r->done_ && !r->deliveryPending_; }
            void await_suspend(std::coroutine_handle<> h) { r->waiter_ = h; }
            WebResponse await_resume() {
                if (r->engineStopped_) throw EngineStopped();
                return std::move(r->response_);
            }
        };
        return Awaiter{this};
    }

private:
    friend class WebClient;
    WebRequestOptions options_;
    WebResponse response_;
    void* easy_ = nullptr;  // the transfer while it runs
    bool done_ = false;
    bool deliveryPending_ = false;  // finished, waiter not yet resumed
    bool tooLarge_ = false;
    std::string contentRange_;  // the last response's Content-Range header, if it had one
    bool engineStopped_ = false;  // the engine stopped before delivery
    std::coroutine_handle<> waiter_;
    std::array<char, 256> curlError_{};
};

// The web client: one curl multi handle for every GET over http, https and file://. Transfers
// advance once per frame at the engine's async point, where their waiters resume; no callback
// ever runs on another thread. Requests need a running engine and the main thread.
//
// A process service: made on first use, ended by the owner of the services. When the engine
// stops, every transfer stops and its waiter unwinds with EngineStopped; a client that ends while
// its engine still runs cancels its transfers, and their waiters resume at the next async point
// with the cancelled result.
class WebClient {
public:
    static WebClient& Instance();
    static bool HasInstance();
    // Instance().Build() makes sure the service exists now.
    void Build() {}
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Starts a GET. Only http, https and file addresses are accepted, and a redirect may lead only
    // to http or https. A refused address fails at the next async point like any other failure,
    // so a caller that retries at once still waits a frame between attempts.
    std::shared_ptr<WebRequest> Start(std::string url, WebRequestOptions options = {});
    Task<WebResponse> Get(std::string url, WebRequestOptions options = {});

    std::size_t pendingCount() const { return running_.size() + finished_.size(); }

private:
    friend class WebRequest;
    struct PumpTicket;
    WebClient();
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    static size_t OnHeader(char* data, size_t size, size_t count, void* user);
    bool Schedule();
    void Pump();
    void Finish(WebRequest& request, int curlCode);
    void Abort(WebRequest& request);
    void Detach(WebRequest& request);
    void Deliver();
    void EngineGone();
    static void Cancel(WebRequest& request, const char* why);

    void* multi_ = nullptr;
    std::vector<std::shared_ptr<WebRequest>> running_;
    std::vector<std::shared_ptr<WebRequest>> finished_;  // waiting to be delivered
    std::vector<std::shared_ptr<WebRequest>> delivering_;
    bool scheduled_ = false;
    std::weak_ptr<PumpTicket> ticket_;  // of the pump posted now, if any
};

}  // namespace engine
