#include "engine/net/web_client.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <stdexcept>
#include <utility>

#include <curl/curl.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/scene/engine.h"
#include "engine/scene/services.h"

namespace engine {

namespace {

CURLM* Multi(void* m) { return static_cast<CURLM*>(m); }
CURL* Easy(void* e) { return static_cast<CURL*>(e); }

std::string SchemeOf(const std::string& url) {
    auto colon = url.find("://");
    if (colon == std::string::npos) return {};
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

bool HasControlCharacters(const std::string& url) {
    return std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace

// Lives in the engine's posted work until the pump runs. Dropped unrun, the engine is stopping
// and will run no frame to deliver in. A client that ends first lets go of it.
struct WebClient::PumpTicket {
    explicit PumpTicket(WebClient* c) : client(c) {}
    WebClient* client;
    bool ran = false;
    ~PumpTicket() {
        if (!ran && client) client->EngineGone();
    }
};

namespace {
ServiceSlot<WebClient> g_instance("WebClient");
}  // namespace

WebRequest::WebRequest(std::string url, WebRequestOptions options) : options_(options) {
    response_.url = std::move(url);
}

void WebRequest::Abort() {
    // Without a client, nothing is running any more.
    if (WebClient::HasInstance()) WebClient::Instance().Abort(*this);
}

WebClient& WebClient::Instance() {
    return g_instance.Get([] { return new WebClient(); });
}

bool WebClient::HasInstance() { return g_instance.has(); }

WebClient::WebClient() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl failed to start");
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("libcurl failed to create its transfer set");
}

WebClient::~WebClient() {
    if (auto ticket = ticket_.lock()) ticket->client = nullptr;
    // While the engine runs, waiters still get their answer in a frame: the cancelled one, or the
    // one that had arrived.
    const bool canDeliver = Engine::HasInstance() && !Engine::Instance().stopping();
    for (auto* list : {&running_, &finished_}) {
        for (auto& r : *list) {
            if (!r->done_) Cancel(*r, "the web client ended");
            Detach(*r);
            if (r->waiter_ && canDeliver) {
                // Delivered at the next async point; should the engine stop first, the waiter
                // unwinds with EngineStopped as the posted work is dropped.
                struct Delivery {
                    std::shared_ptr<WebRequest> request;
                    bool ran = false;
                    ~Delivery() {
                        if (ran) return;
                        request->engineStopped_ = true;
                        request->deliveryPending_ = false;
                        if (auto h = std::exchange(request->waiter_, {})) h.resume();
                    }
                };
                auto delivery = std::make_shared<Delivery>();
                delivery->request = r;
                Engine::Instance().Post([delivery] {
                    delivery->ran = true;
                    delivery->request->deliveryPending_ = false;
                    if (auto h = std::exchange(delivery->request->waiter_, {})) h.resume();
                });
            } else {
                r->deliveryPending_ = false;
                r->waiter_ = {};
            }
        }
        list->clear();
    }
    curl_multi_cleanup(Multi(multi_));
    curl_global_cleanup();
}

void WebClient::Cancel(WebRequest& request, const char* why) {
    WebResponse& r = request.response_;
    r.body.clear();
    r.body.shrink_to_fit();
    r.text.clear();
    r.status = 0;
    r.networkError = true;
    r.httpError = false;
    r.error = why ? fmt::format("GET {} was cancelled: {}", r.url, why) : fmt::format("GET {} was cancelled", r.url);
    request.done_ = true;
}

std::shared_ptr<WebRequest> WebClient::Start(std::string url, WebRequestOptions options) {
    Engine& engine = Engine::Instance();  // completions need a frame to run in
    auto request = std::make_shared<WebRequest>(std::move(url), options);
    WebResponse& r = request->response_;
    r.finalUrl = r.url;
    if (engine.stopping()) {
        // No frame is left to deliver in: the waiter unwinds at once.
        Cancel(*request, "the engine stopped");
        request->engineStopped_ = true;
        return request;
    }

    const std::string scheme = SchemeOf(r.url);
    std::string refusal;
    if (r.url.empty())
        refusal = "GET refused: the address is empty";
    else if (HasControlCharacters(r.url))
        refusal = fmt::format("GET {} refused: the address holds control characters", r.url);
    else if (scheme != "http" && scheme != "https" && scheme != "file")
        refusal = fmt::format("GET {} refused: only http, https and file addresses are allowed", r.url);
    if (!refusal.empty()) {
        r.error = std::move(refusal);
        r.networkError = true;
        request->done_ = true;
        request->deliveryPending_ = true;
        finished_.push_back(request);
        Schedule();
        return request;
    }

    CURL* easy = curl_easy_init();
    if (!easy) throw std::runtime_error("libcurl failed to create a transfer");
    request->easy_ = easy;
    const auto& o = request->options_;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->curlError_.data());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A server must not be able to send us to a local file.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, o.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(std::max(o.maxRedirects, 0)));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(o.connectTimeout.count(), 1)));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(o.totalTimeout.count(), 1)));
    // Refuses an announced size up front; the body callback catches the rest.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxBytes));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "lumo");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, request.get());
    if (curl_multi_add_handle(Multi(multi_), easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        request->easy_ = nullptr;
        throw std::runtime_error(fmt::format("GET {}: libcurl refused the transfer", r.url));
    }
    running_.push_back(request);
    Schedule();
    return request;
}

Task<WebResponse> WebClient::Get(std::string url, WebRequestOptions options) {
    auto request = Start(std::move(url), options);
    co_return co_await *request;
}

size_t WebClient::OnBody(char* data, size_t size, size_t count, void* user) {
    auto& request = *static_cast<WebRequest*>(user);
    const size_t n = size * count;
    auto& body = request.response_.body;
    if (n > request.options_.maxBytes - std::min(body.size(), request.options_.maxBytes)) {
        request.tooLarge_ = true;
        return 0;  // aborts the transfer
    }
    if (body.empty()) {
        // One allocation of the announced size, not a doubling series: a song's bytes then cost
        // their size once, and the whole block goes back to the system when they are let go.
        curl_off_t announced = -1;
        if (curl_easy_getinfo(static_cast<CURL*>(request.easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0)
            body.reserve(std::min(static_cast<std::size_t>(announced), request.options_.maxBytes));
    }
    body.insert(body.end(), data, data + n);
    return n;
}

size_t WebClient::OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& request = *static_cast<WebRequest*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    // A new status line starts the headers of the next answer (after a redirect or a 100).
    if (line.starts_with("HTTP/")) request.contentRange_.clear();
    constexpr std::string_view kName = "content-range:";
    if (line.size() >= kName.size()) {
        std::string head(line.substr(0, kName.size()));
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (head == kName) {
            std::string_view value = line.substr(kName.size());
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
            request.contentRange_ = std::string(value);
        }
    }
    return n;
}

namespace {

// Why a successful answer does not hold the whole file, or empty when it does. We never ask for a
// range, so an answer that is only part of one (206, or a Content-Range other than the whole)
// must not be taken for the file.
std::string PartialAnswer(long status, const std::string& contentRange, std::size_t bodySize) {
    if (status == 206) return "the server sent only part of the file (HTTP 206)";
    if (contentRange.empty()) return {};
    unsigned long long first = 0, last = 0, total = 0;
    char unit[16] = {};
    int consumed = 0;
    if (std::sscanf(contentRange.c_str(), "%15s %llu-%llu/%llu%n", unit, &first, &last, &total, &consumed) == 4 &&
        static_cast<std::size_t>(consumed) == contentRange.size() && std::string_view(unit) == "bytes" && first == 0 &&
        last + 1 == total && total == bodySize)
        return {};
    return fmt::format("the answer is only part of the file (Content-Range: {}, {} bytes received)", contentRange,
                       bodySize);
}

}  // namespace

bool WebClient::Schedule() {
    if (scheduled_) return true;
    if (!Engine::HasInstance() || Engine::Instance().stopping()) return false;
    scheduled_ = true;
    auto ticket = std::make_shared<PumpTicket>(this);
    ticket_ = ticket;
    Engine::Instance().Post([ticket] {
        ticket->ran = true;
        WebClient* client = ticket->client;
        if (!client) return;  // it ended meanwhile
        client->ticket_.reset();
        client->scheduled_ = false;
        client->Pump();
    });
    return true;
}

void WebClient::Pump() {
    int stillRunning = 0;
    curl_multi_perform(Multi(multi_), &stillRunning);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        void* owner = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &owner);
        auto it = std::find_if(running_.begin(), running_.end(), [&](auto& r) { return r.get() == owner; });
        if (it == running_.end()) continue;
        auto request = *it;
        running_.erase(it);
        Finish(*request, msg->data.result);
        finished_.push_back(std::move(request));
    }

    Deliver();
    if (!running_.empty() || !finished_.empty()) Schedule();
}

void WebClient::Deliver() {
    // Waiters may start new requests; those are delivered on a later frame.
    delivering_.swap(finished_);
    for (auto& request : delivering_) {
        request->deliveryPending_ = false;
        if (auto h = std::exchange(request->waiter_, {})) h.resume();
    }
    delivering_.clear();
}

void WebClient::Finish(WebRequest& request, int code) {
    WebResponse& r = request.response_;
    CURL* easy = Easy(request.easy_);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) r.finalUrl = effective;
    r.status = status;

    const auto result = static_cast<CURLcode>(code);
    if (request.tooLarge_ || result == CURLE_FILESIZE_EXCEEDED) {
        r.networkError = true;
        r.error = fmt::format("GET {} failed: the response is larger than the limit of {} bytes", r.url,
                              request.options_.maxBytes);
    } else if (result == CURLE_UNSUPPORTED_PROTOCOL && r.finalUrl != r.url) {
        r.networkError = true;
        r.error = fmt::format("GET {} failed: redirected to {}, which is not an http or https address", r.url,
                              r.finalUrl);
    } else if (result != CURLE_OK) {
        r.networkError = true;
        const char* detail = request.curlError_[0] ? request.curlError_.data() : curl_easy_strerror(result);
        r.error = fmt::format("GET {} failed: {}", r.url, detail);
    } else if (status >= 400) {
        r.httpError = true;
        r.error = fmt::format("GET {} answered HTTP {}", r.url, status);
    } else if (std::string partial = PartialAnswer(status, request.contentRange_, r.body.size()); !partial.empty()) {
        r.networkError = true;
        r.error = fmt::format("GET {} failed: {}", r.url, partial);
    }
    if (r.networkError) {
        r.body.clear();
        r.body.shrink_to_fit();
    } else if (request.options_.expect == WebExpect::Text) {
        std::size_t skip = 0;
        if (r.body.size() >= 3 && r.body[0] == 0xEF && r.body[1] == 0xBB && r.body[2] == 0xBF) skip = 3;
        r.text.assign(reinterpret_cast<const char*>(r.body.data()) + skip, r.body.size() - skip);
    }
    Detach(request);
    request.done_ = true;
    request.deliveryPending_ = true;
}

void WebClient::Detach(WebRequest& request) {
    if (!request.easy_) return;
    curl_multi_remove_handle(Multi(multi_), Easy(request.easy_));
    curl_easy_cleanup(Easy(request.easy_));
    request.easy_ = nullptr;
}

void WebClient::Abort(WebRequest& request) {
    auto it = std::find_if(running_.begin(), running_.end(), [&](auto& r) { return r.get() == &request; });
    if (it == running_.end()) return;  // finished already
    auto owned = *it;
    running_.erase(it);
    Detach(request);
    Cancel(request, nullptr);
    // With no engine there is no frame to resume a waiter in.
    if (!Schedule()) return;
    request.deliveryPending_ = true;
    finished_.push_back(std::move(owned));
}

void WebClient::EngineGone() {
    scheduled_ = false;
    ticket_.reset();
    // The engine stops and runs no frame to deliver in: every transfer stops, and every waiter
    // unwinds now with EngineStopped, while the services its task may use still stand.
    std::vector<std::shared_ptr<WebRequest>> stopped;
    for (auto* list : {&running_, &finished_}) {
        for (auto& r : *list) stopped.push_back(std::move(r));
        list->clear();
    }
    for (auto& r : stopped) {
        Detach(*r);
        Cancel(*r, "the engine stopped");
        r->engineStopped_ = true;
        r->deliveryPending_ = false;
    }
    for (auto& r : stopped)
        if (auto h = std::exchange(r->waiter_, {})) h.resume();
}

}  // namespace engine
