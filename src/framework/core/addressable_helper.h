#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/async/task.h"

namespace framework {

namespace detail {
void LogLoadFailure(const std::string& what, std::exception_ptr error);
void LogCallbackFailure(const std::string& what, std::exception_ptr error);
std::string DescribeKeys(const std::vector<std::string>& keys, engine::MergeMode mode);

template <class T>
void ReleaseAssets(const std::shared_ptr<T>& asset) {
    engine::Release(asset);
}
template <class T>
void ReleaseAssets(const std::vector<std::shared_ptr<T>>& assets) {
    for (auto& a : assets) engine::Release(a);
}

template <class TResult>
struct LoadState {
    bool done = false;
    bool released = false;
    std::optional<TResult> result;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    // Gives the assets back once; a load still running gives them back when it ends.
    bool Release() {
        if (released) return false;
        released = true;
        if (result) ReleaseAssets(*result);
        result.reset();
        return true;
    }
};
}  // namespace detail

// The handle of one asset load: done or not, its assets or its failure, and an awaitable for
// them. Copies share the load. Released loads are invalid and hold no assets.
template <class TResult>
class AssetLoadHandle {
public:
    AssetLoadHandle() = default;
    explicit AssetLoadHandle(std::shared_ptr<detail::LoadState<TResult>> state) : state_(std::move(state)) {}

    bool IsValid() const { return state_ && !state_->released; }
    bool IsDone() const { return state_ && state_->done; }
    bool Succeeded() const { return IsDone() && !state_->error; }
    std::exception_ptr Error() const { return state_ ? state_->error : nullptr; }
    // The loaded assets; throws for a load that has not succeeded or was released.
    const TResult& Result() const {
        if (!IsValid() || !Succeeded() || !state_->result) throw std::logic_error("asset load has no result");
        return *state_->result;
    }

    bool await_ready() const noexcept { return !state_ || state_->done; }
    void await_suspend(std::coroutine_handle<> h) { state_->waiters.push_back(h); }
    TResult await_resume() const {
        if (!state_) throw std::logic_error("awaited an empty asset load handle");
        if (state_->error) std::rethrow_exception(state_->error);
        if (!state_->result) throw std::logic_error("awaited an asset load that was released");
        return *state_->result;
    }

    const std::shared_ptr<detail::LoadState<TResult>>& state() const { return state_; }

private:
    std::shared_ptr<detail::LoadState<TResult>> state_;
};

// Class-wide access to the asset loader. Every load completes at a frame's async point; its
// callbacks run then, in catalogue order for a batch (each asset first, then the whole-list
// success), before any awaiter resumes. A failed load is logged and runs no success callback.
// Auto-release loads give their assets back right after their callbacks, failed or not.
class AddressableHelper {
public:
    template <class T>
    using Each = std::function<void(const std::shared_ptr<T>&)>;
    template <class T>
    using All = std::function<void(const std::vector<std::shared_ptr<T>>&)>;
    template <class T>
    using One = AssetLoadHandle<std::shared_ptr<T>>;
    template <class T>
    using Many = AssetLoadHandle<std::vector<std::shared_ptr<T>>>;

    template <class T>
    static One<T> LoadAssetAsync(std::string path) {
        return LoadOne<T>(std::move(path), nullptr, false);
    }
    template <class T>
    static One<T> LoadAssetAsyncAutoRelease(std::string path, Each<T> success) {
        return LoadOne<T>(std::move(path), std::move(success), true);
    }

    template <class T>
    static Many<T> LoadAssetsAsync(std::string label, Each<T> eachCallBack = nullptr) {
        return LoadMany<T>({std::move(label)}, engine::MergeMode::Union, std::move(eachCallBack), nullptr, false);
    }
    template <class T>
    static Many<T> LoadAssetsAsync(std::vector<std::string> keys, engine::MergeMode mode, Each<T> eachSuccess = nullptr) {
        return LoadMany<T>(std::move(keys), mode, std::move(eachSuccess), nullptr, false);
    }
    template <class T>
    static Many<T> LoadAssetsAsyncUnion(std::vector<std::string> keys, Each<T> eachCallBack = nullptr) {
        return LoadMany<T>(std::move(keys), engine::MergeMode::Union, std::move(eachCallBack), nullptr, false);
    }
    template <class T>
    static Many<T> LoadAssetsAsyncIntersection(std::vector<std::string> keys, Each<T> eachCallBack = nullptr) {
        return LoadMany<T>(std::move(keys), engine::MergeMode::Intersection, std::move(eachCallBack), nullptr, false);
    }

    template <class T>
    static Many<T> LoadAssetsAsyncAutoRelease(std::string label, All<T> success, Each<T> eachCallBack = nullptr) {
        return LoadMany<T>({std::move(label)}, engine::MergeMode::Union, std::move(eachCallBack), std::move(success), true);
    }
    template <class T>
    static Many<T> LoadAssetsAsyncAutoRelease(std::vector<std::string> keys, engine::MergeMode mode, All<T> success,
                                              Each<T> eachCallBack = nullptr) {
        return LoadMany<T>(std::move(keys), mode, std::move(eachCallBack), std::move(success), true);
    }
    template <class T>
    static Many<T> LoadAssetsAsyncUnionAutoRelease(std::vector<std::string> keys, All<T> success,
                                                   Each<T> eachCallBack = nullptr) {
        return LoadMany<T>(std::move(keys), engine::MergeMode::Union, std::move(eachCallBack), std::move(success), true);
    }
    template <class T>
    static Many<T> LoadAssetsAsyncIntersectionAutoRelease(std::vector<std::string> keys, All<T> success,
                                                          Each<T> eachCallBack = nullptr) {
        return LoadMany<T>(std::move(keys), engine::MergeMode::Intersection, std::move(eachCallBack), std::move(success),
                           true);
    }

    // Gives back what a load obtained (now, or when it ends if it still runs). False when the
    // handle is empty or was released already.
    template <class TResult>
    static bool Release(const AssetLoadHandle<TResult>& handle) {
        return handle.state() && handle.state()->Release();
    }
    // Gives back one load's hold on an asset obtained from a load.
    template <class T>
    static bool Release(const std::shared_ptr<T>& asset) {
        return engine::Release(asset);
    }

private:
    template <class TResult, class Done>
    static engine::Task<void> Drive(std::shared_ptr<detail::LoadState<TResult>> state, engine::Task<TResult> load,
                                    std::string what, Done onDone, bool autoRelease) {
        try {
            state->result.emplace(co_await load);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        if (state->error) {
            detail::LogLoadFailure(what, state->error);
        } else if (state->released) {
            // Released while it ran: nobody wants the assets any more.
            detail::ReleaseAssets(*state->result);
            state->result.reset();
        } else {
            try {
                onDone(*state->result);
            } catch (...) {
                detail::LogCallbackFailure(what, std::current_exception());
            }
        }
        if (autoRelease) state->Release();
        auto waiters = std::move(state->waiters);
        for (auto h : waiters) h.resume();
    }

    template <class T>
    static One<T> LoadOne(std::string path, Each<T> success, bool autoRelease) {
        auto state = std::make_shared<detail::LoadState<std::shared_ptr<T>>>();
        std::string what = "asset \"" + path + "\"";
        engine::Spawn(Drive(state, engine::LoadAssetAsync<T>(std::move(path)), std::move(what),
                            [success = std::move(success)](const std::shared_ptr<T>& asset) {
                                if (success) success(asset);
                            },
                            autoRelease));
        return One<T>(state);
    }

    template <class T>
    static Many<T> LoadMany(std::vector<std::string> keys, engine::MergeMode mode, Each<T> each, All<T> success,
                            bool autoRelease) {
        auto state = std::make_shared<detail::LoadState<std::vector<std::shared_ptr<T>>>>();
        std::string what = detail::DescribeKeys(keys, mode);
        engine::Spawn(Drive(state, engine::LoadAssetsAsync<T>(std::move(keys), mode), std::move(what),
                            [each = std::move(each), success = std::move(success)](
                                const std::vector<std::shared_ptr<T>>& assets) {
                                if (each)
                                    for (auto& a : assets) each(a);
                                if (success) success(assets);
                            },
                            autoRelease));
        return Many<T>(state);
    }
};

}  // namespace framework
