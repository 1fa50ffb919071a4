#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace engine {

namespace detail {
// Logs a failure nobody awaited; defined in task.cpp so the header does not pull in the logger.
void ReportUnobserved(std::exception_ptr error);

struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    bool detached = false;   // the Task object is gone: the frame frees itself when done
    bool observed = false;   // somebody read the outcome

    std::suspend_never initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class Promise>
struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> h) noexcept {
        Promise& p = h.promise();
        if (p.continuation) return p.continuation;
        if (p.detached) {
            if (p.error && !p.observed) ReportUnobserved(p.error);
            h.destroy();
        }
        return std::noop_coroutine();
    }
    void await_resume() noexcept {}
};
}  // namespace detail

// Owns a task's coroutine frame. A task dropped before it finishes keeps running (the frame frees
// itself when done), and a failure that nobody read is logged rather than lost.
template <class Promise>
class TaskFrame {
public:
    using Handle = std::coroutine_handle<Promise>;
    TaskFrame() = default;
    explicit TaskFrame(Handle h) : h_(h) {}
    TaskFrame(TaskFrame&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    TaskFrame& operator=(TaskFrame&& o) noexcept {
        if (this != &o) {
            Drop();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~TaskFrame() { Drop(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    bool failed() const { return h_ && h_.done() && h_.promise().error; }

    bool await_ready() const noexcept { return !h_ || h_.done(); }
    void await_suspend(std::coroutine_handle<> awaiter) { h_.promise().continuation = awaiter; }

protected:
    // The finished promise, its outcome marked as read; its failure rethrown.
    Promise& Outcome() {
        auto& p = h_.promise();
        p.observed = true;
        if (p.error) std::rethrow_exception(p.error);
        return p;
    }
    void RequireDone() const {
        if (!h_ || !h_.done()) throw std::logic_error("Task::Get on a task that has not finished");
    }
    Handle h_;

private:
    void Drop() {
        if (!h_) return;
        if (h_.done()) {
            auto& p = h_.promise();
            if (p.error && !p.observed) detail::ReportUnobserved(p.error);
            h_.destroy();
        } else {
            h_.promise().detached = true;
        }
        h_ = {};
    }
};

template <class T>
struct TaskPromise;

// An asynchronous operation of the main thread. It starts running when called and runs until its
// first suspension; awaiting it resumes the awaiter when it finishes, with its value or its failure.
template <class T = void>
class [[nodiscard]] Task : public TaskFrame<TaskPromise<T>> {
public:
    using promise_type = TaskPromise<T>;
    using TaskFrame<TaskPromise<T>>::TaskFrame;

    // The outcome of a finished task: its value, or its failure rethrown.
    T& Get() {
        this->RequireDone();
        return *this->Outcome().value;
    }
    T await_resume() {
        if (!this->h_) throw std::logic_error("awaited an empty Task");
        return std::move(*this->Outcome().value);
    }
};

template <>
class [[nodiscard]] Task<void> : public TaskFrame<TaskPromise<void>> {
public:
    using promise_type = TaskPromise<void>;
    using TaskFrame<TaskPromise<void>>::TaskFrame;

    void Get() {
        RequireDone();
        Outcome();
    }
    void await_resume() {
        if (h_) Outcome();
    }
};

template <class T>
struct TaskPromise : detail::PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() { return Task<T>(std::coroutine_handle<TaskPromise>::from_promise(*this)); }
    detail::FinalAwaiter<TaskPromise> final_suspend() noexcept { return {}; }
    template <class U>
    void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
};

template <>
struct TaskPromise<void> : detail::PromiseBase {
    Task<void> get_return_object() { return Task<void>(std::coroutine_handle<TaskPromise>::from_promise(*this)); }
    detail::FinalAwaiter<TaskPromise> final_suspend() noexcept { return {}; }
    void return_void() {}
};

// Lets a task run on its own; its failure, if any, is logged.
template <class T>
void Spawn(Task<T> task) {
    (void)task;  // dropping an unfinished task detaches it
}

// Suspends until the async point of the next frame.
// The failure a waiting task sees when the engine stops before its next frame.
struct EngineStopped : std::runtime_error {
    EngineStopped() : std::runtime_error("the engine stopped before the next frame") {}
};

// Suspends until the async point of the next frame. When the engine stops first, the wait ends
// with EngineStopped, so the task unwinds and its owner can still release it safely.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const;
};

// A one-shot value that a task can wait for; completed on the main thread by whoever owns it.
template <class T>
class Completion {
public:
    Completion() = default;
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;
    bool done() const { return done_; }
    void SetValue(T value) {
        if (done_) return;
        value_.emplace(std::move(value));
        Finish();
    }
    void SetError(std::exception_ptr error) {
        if (done_) return;
        error_ = error;
        Finish();
    }
    // Awaited through a small awaiter by pointer: some compilers copy an awaited lvalue.
    auto operator co_await() noexcept {
        struct Awaiter {
            Completion* c;
            bool await_ready() const noexcept { return c->done_; }
            void await_suspend(std::coroutine_handle<> h) { c->waiter_ = h; }
            T await_resume() {
                if (c->error_) std::rethrow_exception(c->error_);
                return std::move(*c->value_);
            }
        };
        return Awaiter{this};
    }

private:
    void Finish() {
        done_ = true;
        if (auto h = std::exchange(waiter_, {})) h.resume();
    }
    bool done_ = false;
    std::optional<T> value_;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
};

}  // namespace engine
