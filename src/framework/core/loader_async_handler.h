#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace framework {

// What a finished web request delivered.
struct WebRequestResult {
    std::string url;
    long httpStatus = 0;
    bool networkError = false;  // no answer: nothing was delivered
    bool httpError = false;     // an answer with an error status; its body is still delivered
    std::string error;
    std::string text;
    std::vector<uint8_t> bytes;
};

enum class RequestResultState { Success = 0, Error = 1 };
enum class ResultState { None = 0, Success = 1, Fail = 2 };

// A running request as its handler sees it; the web client supplies the real one.
class RequestOperation {
public:
    virtual ~RequestOperation() = default;
    virtual bool IsDone() const = 0;
    // Stops the request if it still runs and frees what it holds.
    virtual void Dispose() = 0;
};

// Subscribers of one callback. Subscribing an empty callback does nothing (and gives id 0);
// a callback may unsubscribe itself or others while it runs.
template <class... Args>
class CallbackList {
public:
    using Id = std::uint64_t;
    Id Subscribe(std::function<void(Args...)> fn) {
        if (!fn) return 0;
        entries_.push_back({++lastId_, std::make_shared<std::function<void(Args...)>>(std::move(fn))});
        return lastId_;
    }
    bool Unsubscribe(Id id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->id == id) {
                entries_.erase(it);
                return true;
            }
        return false;
    }
    void Invoke(Args... args) const {
        auto snapshot = entries_;
        for (auto& e : snapshot)
            if (IsSubscribed(e.id)) (*e.fn)(args...);
    }
    bool IsSubscribed(Id id) const {
        for (auto& e : entries_)
            if (e.id == id) return true;
        return false;
    }
    bool empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        Id id;
        std::shared_ptr<std::function<void(Args...)>> fn;
    };
    std::vector<Entry> entries_;
    Id lastId_ = 0;
};

// The download result of a handler's kind, taken from a finished request; empty when the request
// delivered nothing of that kind. Other result kinds (clips, textures) specialise this.
template <class TResult>
struct DownloadResult;

template <>
struct DownloadResult<std::string> {
    static std::optional<std::string> From(const WebRequestResult& r) {
        if (r.networkError) return std::nullopt;
        return r.text;
    }
};
template <>
struct DownloadResult<std::vector<uint8_t>> {
    static std::optional<std::vector<uint8_t>> From(const WebRequestResult& r) {
        if (r.networkError) return std::nullopt;
        return r.bytes;
    }
};
template <>
struct DownloadResult<WebRequestResult> {
    static std::optional<WebRequestResult> From(const WebRequestResult& r) { return r; }
};

// The result record of one web request, with success and failure subscribers. The web loader
// sets Task when it starts the request, calls OnComplete when it ends, then InvokeSuccess or
// InvokeFail.
template <class TResult>
class LoaderAsyncHandler {
public:
    // The running request; empty when never started or released.
    std::shared_ptr<RequestOperation> Task;
    CallbackList<const TResult&> OnSuccess;
    CallbackList<framework::RequestResultState> OnFail;
    std::optional<TResult> Result;
    framework::RequestResultState RequestResultState = framework::RequestResultState::Success;

    bool IsValid() const { return Task != nullptr; }
    bool IsDone() const { return Task && Task->IsDone(); }

    // None until the request has finished and reported; a request whose outcome is not yet
    // recorded never reads as a success.
    framework::ResultState ResultState() const {
        if (!IsDone() || !completed_) return framework::ResultState::None;
        return RequestResultState == framework::RequestResultState::Success ? framework::ResultState::Success
                                                                            : framework::ResultState::Fail;
    }

    // Records the outcome. A handler released meanwhile stays empty.
    void OnComplete(const WebRequestResult& request) {
        if (!Task) return;
        RequestResultState = request.httpError || request.networkError ? framework::RequestResultState::Error
                                                                       : framework::RequestResultState::Success;
        Result = DownloadResult<TResult>::From(request);
        completed_ = true;
    }

    void InvokeSuccess(const TResult& result) const { OnSuccess.Invoke(result); }
    void InvokeFail(framework::RequestResultState state) const { OnFail.Invoke(state); }

    // Disposes of the request and its result and clears every field; the handler becomes invalid.
    void Release() {
        if (Task) Task->Dispose();
        Task.reset();
        Result.reset();
        OnSuccess.Clear();
        OnFail.Clear();
        RequestResultState = framework::RequestResultState::Success;
        completed_ = false;
    }

private:
    bool completed_ = false;
};

}  // namespace framework
