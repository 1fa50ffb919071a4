/*
 * Follows a WebLoader load from LoadAsync to its callbacks, its handler and its task. A load moves
 * on while the test steps the engine; its outcome is then read from the handler and from the
 * strings the callbacks recorded. The cases cover success, an HTTP error, a network error, release
 * before and during the callback, and a callback that throws.
 */
#include "music/web_loader.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/net/local_server.h"
#include "engine/net/web_client.h"
#include "test_helpers.h"

namespace {

using framework::RequestResultState;
using framework::ResultState;
using framework::WebRequestResult;
using lumo::WebLoader;
using ::testing::HasSubstr;

// The two callbacks write what they received into `calls`, so one comparison checks which ran, how
// often and with what. They capture `this`, so a load using them must not run them after the
// fixture is gone.
class WebLoaderTest : public lumo::test::NetTest {
protected:
    std::vector<std::string> calls;
    WebLoader::Success success = [this](const WebRequestResult& r) { calls.push_back("success " + r.text); };
    WebLoader::Fail fail = [this](RequestResultState s) { calls.push_back("fail " + std::to_string(int(s))); };
};

TEST_F(WebLoaderTest, SuccessAndFailureReachTheirCallbacks) {
    struct Case {
        std::string path;
        std::vector<std::string> calls;
        ResultState state;
        std::string result;
    } cases[] = {
        {"/text", {"success hello"}, ResultState::Success, "hello"},
        {"/missing", {"fail 1"}, ResultState::Fail, "not here"},  // the error page is still the result
    };
    for (auto& c : cases) {
        calls.clear();
        lumo::test::LogCapture log;
        auto load = WebLoader::LoadAsync(server_.Url(c.path), success, fail);
        EXPECT_TRUE(load.handler()->IsValid());
        // Still None straight after the call: the result arrives in later steps, even from a fast
        // server.
        EXPECT_EQ(load.handler()->ResultState(), ResultState::None);
        ASSERT_TRUE(StepUntil([&] { return load.done(); })) << c.path;
        auto handler = load.task().Get();
        EXPECT_EQ(handler, load.handler());
        EXPECT_EQ(calls, c.calls) << c.path;
        EXPECT_EQ(handler->ResultState(), c.state) << c.path;
        ASSERT_TRUE(handler->Result) << c.path;
        EXPECT_EQ(handler->Result->text, c.result);
        if (c.state == ResultState::Fail) {
            EXPECT_THAT(log.text(), HasSubstr(server_.Url(c.path)));
            EXPECT_EQ(handler->Result->httpStatus, 404);
        }
    }
}

TEST_F(WebLoaderTest, NetworkErrorsWithOrWithoutAFailureCallback) {
    const std::string url = "file:///nonexistent/lumo/table.json";
    auto withFail = WebLoader::LoadAsync(url, success, fail);
    auto bare = WebLoader::LoadAsync(url, success);
    ASSERT_TRUE(StepUntil([&] { return withFail.done() && bare.done(); }));
    EXPECT_FALSE(withFail.task().failed());
    EXPECT_FALSE(bare.task().failed()) << "no failure callback: the load just completes";
    // Two loads failed but one entry is recorded, as only the first was given a callback. The code
    // is 1, the same as for the 404 above.
    EXPECT_EQ(calls, std::vector<std::string>{"fail 1"});
    EXPECT_EQ(bare.handler()->ResultState(), ResultState::Fail);
    ASSERT_TRUE(bare.handler()->Result);
    EXPECT_TRUE(bare.handler()->Result->networkError);
    EXPECT_THAT(bare.handler()->Result->error, HasSubstr(url));
}

TEST_F(WebLoaderTest, ReleasedBeforeCompletionRunsNoCallback) {
    auto load = WebLoader::LoadAsync(server_.Url("/slow"), success, fail);
    Step(2);
    load.handler()->Release();
    EXPECT_FALSE(load.handler()->IsValid());
    // A released load still has to finish, or code awaiting it would wait forever.
    ASSERT_TRUE(StepUntil([&] { return load.done(); }));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(load.handler()->IsValid());
    EXPECT_EQ(load.handler()->ResultState(), ResultState::None);
    EXPECT_FALSE(load.handler()->Result);
    EXPECT_EQ(engine::WebClient::Instance().pendingCount(), 0u) << "the transfer stopped";
}

TEST_F(WebLoaderTest, ACallbackExceptionFailsTheLoad) {
    auto load = WebLoader::LoadAsync(server_.Url("/text"),
                                     [](const WebRequestResult&) { throw std::runtime_error("bad table"); });
    // The closure must outlive the coroutine: the captured reference to `load` lives in `awaitIt`,
    // not in the coroutine's frame, so calling a temporary lambda here would leave it dangling
    // after the first suspension.
    auto awaitIt = [&]() -> engine::Task<std::string> {
        try {
            co_await load;
        } catch (const std::runtime_error& e) {
            co_return e.what();
        }
        co_return "no failure";
    };
    auto outer = awaitIt();
    ASSERT_TRUE(StepUntil([&] { return outer.done(); }));
    EXPECT_EQ(outer.Get(), "bad table");
}

TEST_F(WebLoaderTest, ACallbackMayReleaseItsHandler) {
    std::shared_ptr<lumo::WebLoadHandler> keep;
    std::string seen;
    auto load = WebLoader::LoadAsync(server_.Url("/text"), [&](const WebRequestResult& r) {
        // `keep` is filled only after LoadAsync returns, which works because the callback runs in
        // a later step. Reading `r` after Release checks that the result lives until the callback
        // ends.
        keep->Release();
        seen = r.text;
    });
    keep = load.handler();
    ASSERT_TRUE(StepUntil([&] { return load.done(); }));
    EXPECT_FALSE(load.task().failed());
    EXPECT_EQ(seen, "hello");
    EXPECT_FALSE(keep->IsValid());
}

}  // namespace
