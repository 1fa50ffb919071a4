/*
 * Drives LoaderAsyncHandler by hand to check how a web request's outcome turns into a state, a
 * result and callbacks. The request is a fake whose done flag the tests flip themselves, and they
 * also call OnComplete themselves, so the moment between a request finishing and its outcome being
 * reported can be observed. Callbacks are fired directly through InvokeSuccess and InvokeFail,
 * which keeps the subscriber checks independent of any request.
 */
#include "framework/core/loader_async_handler.h"

#include <gtest/gtest.h>

namespace {

using framework::LoaderAsyncHandler;
using framework::RequestResultState;
using framework::ResultState;
using framework::WebRequestResult;

struct FakeRequest : framework::RequestOperation {
    bool done = false;
    bool disposed = false;
    bool IsDone() const override { return done; }
    void Dispose() override { disposed = true; }
};

// Setting Task is what makes the handler valid. The returned pointer shares ownership with the
// handler, so a test can flip done later and still read disposed after Release.
template <class T>
std::shared_ptr<FakeRequest> Start(LoaderAsyncHandler<T>& handler) {
    auto request = std::make_shared<FakeRequest>();
    handler.Task = request;
    return request;
}

TEST(LoaderAsyncHandlerTest, OutcomeFollowsTheRequest) {
    struct Case {
        WebRequestResult request;
        ResultState state;
        std::optional<std::string> text;
    } cases[] = {
        {{"u", 200, false, false, "", "body", {}}, ResultState::Success, "body"},
        // An HTTP error still delivered its body, which the handler keeps.
        {{"u", 404, false, true, "HTTP 404", "not here", {}}, ResultState::Fail, "not here"},
        {{"u", 0, true, false, "could not connect", "", {}}, ResultState::Fail, std::nullopt},
    };
    for (auto& c : cases) {
        LoaderAsyncHandler<std::string> handler;
        EXPECT_FALSE(handler.IsValid());
        auto request = Start(handler);
        EXPECT_TRUE(handler.IsValid());
        EXPECT_EQ(handler.ResultState(), ResultState::None) << "still running";
        request->done = true;
        EXPECT_EQ(handler.ResultState(), ResultState::None) << "finished but not yet reported";
        handler.OnComplete(c.request);
        EXPECT_TRUE(handler.IsDone());
        EXPECT_EQ(handler.ResultState(), c.state) << c.request.httpStatus;
        // Both failure rows, the 404 and the failed connection, end as Error here; the two differ
        // only in whether Result holds a body.
        EXPECT_EQ(handler.RequestResultState,
                  c.state == ResultState::Success ? RequestResultState::Success : RequestResultState::Error);
        EXPECT_EQ(handler.Result, c.text) << c.request.httpStatus;
    }

    LoaderAsyncHandler<std::vector<uint8_t>> bytes;
    Start(bytes)->done = true;
    // For a byte handler the result comes from the last field, {1, 2}, not from the empty text
    // body, and it is kept although the status is 500.
    bytes.OnComplete({"u", 500, false, true, "HTTP 500", "", {1, 2}});
    EXPECT_EQ(bytes.ResultState(), ResultState::Fail);
    EXPECT_EQ(bytes.Result, (std::vector<uint8_t>{1, 2}));
}

TEST(LoaderAsyncHandlerTest, ReleasedBeforeTheEndIsInvalidAndStaysEmpty) {
    LoaderAsyncHandler<std::string> handler;
    int successes = 0;
    handler.OnSuccess.Subscribe([&](const std::string&) { ++successes; });
    auto request = Start(handler);
    handler.Release();
    EXPECT_TRUE(request->disposed);
    EXPECT_FALSE(handler.IsValid());
    EXPECT_FALSE(handler.IsDone());
    EXPECT_EQ(handler.ResultState(), ResultState::None);

    request->done = true;
    // The same call on a handler that was not released would give Success and a Result of "late".
    handler.OnComplete({"u", 200, false, false, "", "late", {}});
    EXPECT_FALSE(handler.Result) << "a late completion is dropped";
    handler.InvokeSuccess("late");
    EXPECT_EQ(successes, 0) << "release clears the subscribers";
}

TEST(LoaderAsyncHandlerTest, SubscribersRunAndUnsubscribe) {
    LoaderAsyncHandler<std::string> handler;
    std::vector<std::string> log;
    auto a = handler.OnSuccess.Subscribe([&](const std::string& r) { log.push_back("a " + r); });
    // Declared before the callback because the lambda captures it by reference. Subscribe assigns
    // the id before the first InvokeSuccess, so the callback sees its own id when it runs.
    std::uint64_t self = 0;
    self = handler.OnSuccess.Subscribe([&](const std::string& r) {
        log.push_back("b " + r);
        handler.OnSuccess.Unsubscribe(self);
    });
    EXPECT_EQ(handler.OnSuccess.Subscribe(nullptr), 0u) << "an empty callback is no subscriber";
    handler.OnFail.Subscribe([&](RequestResultState s) { log.push_back("fail " + std::to_string(int(s))); });

    handler.InvokeSuccess("1");
    handler.InvokeSuccess("2");
    EXPECT_TRUE(handler.OnSuccess.Unsubscribe(a));
    handler.InvokeSuccess("3");
    handler.InvokeFail(RequestResultState::Error);
    // The first call runs a, then b, which removes itself while being called. The second call
    // therefore reaches only a, the third finds nobody, and Error prints as 1.
    EXPECT_EQ(log, (std::vector<std::string>{"a 1", "b 1", "a 2", "fail 1"}));
}

}  // namespace
