/*
 * Tests the coroutine tasks frame by frame: a task runs at once up to its first wait, and each
 * Step lets the engine resume those waiting for the next frame. The tests follow values,
 * exceptions, completions and work posted from another thread through that cycle. The last one
 * builds its own engine and destroys it while a task is still waiting.
 */
#include <sstream>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "engine/async/task.h"
#include "test_support.h"

namespace {

using engine::NextFrame;
using engine::Task;

class TaskTest : public lumo::test::EngineTest {};

// With frames at 0 the loop never suspends and the value is ready at once.
Task<int> AfterFrames(int frames, int value) {
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    co_return value;
}

Task<int> Failing() {
    co_await NextFrame{};
    throw std::runtime_error("download broke");
}

TEST_F(TaskTest, ValueArrivesAfterTheFramesItWaits) {
    std::vector<std::string> order;
    // The closure must outlive its coroutine: a capturing lambda's frame refers to it.
    auto body = [&]() -> Task<int> {
        order.push_back("start");
        // The inner task is at its first wait when body returns. The first Step brings it to the
        // second wait; the next one ends it with 7 and resumes this body in the same Step, giving
        // 14.
        int v = co_await AfterFrames(2, 7);
        order.push_back("resumed");
        co_return v * 2;
    };
    auto outer = body();
    EXPECT_EQ(order, std::vector<std::string>{"start"}) << "a task runs eagerly to its first wait";
    Step();
    EXPECT_FALSE(outer.done());
    Step();
    ASSERT_TRUE(outer.done());
    EXPECT_EQ(outer.Get(), 14);
    EXPECT_EQ(order.back(), "resumed");
}

TEST_F(TaskTest, FailurePropagatesToTheAwaiter) {
    std::string caught;
    auto body = [&]() -> Task<void> {
        try {
            co_await Failing();
        } catch (const std::exception& e) {
            caught = e.what();
        }
    };
    auto outer = body();
    Step();
    EXPECT_TRUE(outer.done());
    // The body caught the exception, so the outer task ended normally and only the inner one
    // failed.
    EXPECT_FALSE(outer.failed());
    EXPECT_EQ(caught, "download broke");
}

TEST_F(TaskTest, UnawaitedFailureIsLoggedNotLost) {
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    auto previous = spdlog::default_logger();
    // The default logger is shared by the whole process, so the previous one is put back as soon
    // as the Step is over.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));

    engine::Spawn(Failing());  // nobody keeps the task
    Step();
    spdlog::set_default_logger(previous);
    EXPECT_NE(out.str().find("download broke"), std::string::npos);
}

TEST_F(TaskTest, CompletionResumesItsWaiter) {
    engine::Completion<std::string> done;
    auto body = [&]() -> Task<std::string> { co_return co_await done; };
    auto t = body();
    EXPECT_FALSE(t.done());
    // There is no Step before the next check: SetValue itself must resume the waiting task and run
    // it to its end.
    done.SetValue("ok");
    ASSERT_TRUE(t.done());
    EXPECT_EQ(t.Get(), "ok");
}

TEST_F(TaskTest, PostedWorkRunsOnTheMainThreadAtTheNextTick) {
    int ran = 0;
    // After the join the work is certainly queued, so a count of 0 shows that it waits for the
    // tick. A plain int is enough because the increment runs in Step, on this thread.
    std::thread worker([&] { eng().Post([&] { ++ran; }); });
    worker.join();
    EXPECT_EQ(ran, 0);
    Step();
    EXPECT_EQ(ran, 1);
}

}  // namespace

namespace {

// Has no co_return, so it can end only by an exception out of the wait.
engine::Task<int> WaitsForever() {
    for (;;) co_await engine::NextFrame{};
}

TEST(TaskShutdown, WaitingTaskUnwindsWhenTheEngineStops) {
    // Declared outside the block so that the task outlives the engine and can still be asked for
    // its result.
    engine::Task<int> pending;
    {
        engine::Engine eng;
        pending = WaitsForever();
        eng.Tick(0.02);
        EXPECT_FALSE(pending.done());
    }
    ASSERT_TRUE(pending.done()) << "the stop ends the wait";
    // The wait was ended by an exception, which the task kept and Get throws to its caller.
    EXPECT_THROW(pending.Get(), engine::EngineStopped);
}

}  // namespace
