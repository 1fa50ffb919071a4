/*
 * Runs the web client against a local http server, files and refused addresses, and checks what
 * each request reports and when its waiter resumes. Requests make progress in real time, but their
 * outcomes reach waiting tasks in a frame, so the tests step the engine until a task is done. An
 * http error keeps the answer's text, while a network error leaves the body empty. The later tests
 * end a request early, by Abort, by stopping the engine or by ending the client, and check that
 * the waiter still finishes and lets go of what it holds.
 */
#include "engine/net/web_client.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/net/local_server.h"
#include "engine/scene/services.h"

namespace {

using engine::Task;
using engine::WebClient;
using engine::WebExpect;
using engine::WebRequestOptions;
using engine::WebResponse;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

class WebClientTest : public lumo::test::NetTest {
protected:
    // Starts a GET and steps frames until its task is done. If the wait runs out, the test is
    // marked as failed and an empty response returned, because the result of an unfinished task
    // must not be read.
    WebResponse Fetch(const std::string& url, WebRequestOptions options = {}) {
        auto task = WebClient::Instance().Get(url, options);
        EXPECT_TRUE(StepUntil([&] { return task.done(); })) << url;
        return task.done() ? task.Get() : WebResponse{};
    }
};

// A port that nothing listens on: bound once to learn a free number, then closed.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks bind for any free one; getsockname then
    // tells which was given.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

TEST_F(WebClientTest, HttpOutcomes) {
    WebRequestOptions small;
    small.maxBytes = 1000;
    WebRequestOptions quick;
    quick.totalTimeout = 300ms;
    WebRequestOptions fewHops;
    fewHops.maxRedirects = 3;
    struct Case {
        std::string path;
        WebRequestOptions options;
        // A status of 0 means it isn't checked, and so does an empty finalPath below; the error is
        // only a part of the expected message.
        long status;
        bool httpError, networkError;
        // The /big answer states its size, but /stream is chunked and doesn't, so there the limit
        // has to hold as bytes arrive. The /slow answer takes 2 s against a total timeout of 300
        // ms. Content-Range decides between /ranged and /whole: both send 5 bytes with status 200,
        // but the first names a total of 5000 and so counts as a network error.
        std::string text, finalPath, error;
    } cases[] = {
        {"/text", {}, 200, false, false, "hello", "/text", ""},
        {"/missing", {}, 404, true, false, "not here", "/missing", "HTTP 404"},
        {"/hop", {}, 200, false, false, "hello", "/text", ""},
        {"/loop", fewHops, 0, false, true, "", "", "edirect"},
        {"/big", small, 0, false, true, "", "", "limit of 1000 bytes"},
        {"/stream", small, 0, false, true, "", "", "limit of 1000 bytes"},
        {"/slow", quick, 0, false, true, "", "", "timed out"},
        {"/tofile", {}, 0, false, true, "", "", "not an http or https address"},
        {"/part", {}, 206, false, true, "", "", "only part of the file (HTTP 206)"},
        {"/ranged", {}, 200, false, true, "", "", "Content-Range: bytes 0-4/5000, 5 bytes received"},
        {"/whole", {}, 200, false, false, "hello", "/whole", ""},
    };
    for (auto& c : cases) {
        const std::string url = server_.Url(c.path);
        WebResponse r = Fetch(url, c.options);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(r.url, url);
        EXPECT_EQ(r.httpError, c.httpError);
        EXPECT_EQ(r.networkError, c.networkError);
        EXPECT_EQ(r.text, c.text);
        if (c.status) {
            EXPECT_EQ(r.status, c.status);
        }
        if (!c.finalPath.empty()) {
            EXPECT_EQ(r.finalUrl, server_.Url(c.finalPath));
        }
        if (c.httpError || c.networkError) {
            EXPECT_THAT(r.error, HasSubstr(url));
            EXPECT_THAT(r.error, HasSubstr(c.error));
        } else {
            EXPECT_EQ(r.error, "");
        }
        // This covers /part and /ranged too, where 5 bytes did arrive: a partial file is never
        // handed over as if it were usable.
        if (c.networkError) {
            EXPECT_TRUE(r.body.empty());
        }
    }
}

TEST_F(WebClientTest, CompletesOnTheMainThreadInsideAFrame) {
    const auto main = std::this_thread::get_id();
    bool inFrame = false, resumed = false;
    std::thread::id resumedOn;
    // The lambda stays in a named variable because a coroutine reads its captures through the
    // closure object, which must live until the coroutine ends.
    auto fetch = [&]() -> Task<void> {
        co_await WebClient::Instance().Get(server_.Url("/text"));
        resumedOn = std::this_thread::get_id();
        // The flag is true only while Step runs, so this records whether the resume came from
        // within a frame.
        resumed = inFrame;
    };
    auto task = fetch();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!task.done() && std::chrono::steady_clock::now() < deadline) {
        inFrame = true;
        Step();
        inFrame = false;
        std::this_thread::sleep_for(1ms);  // the answer arrives here; it must wait for a frame
    }
    ASSERT_TRUE(task.done());
    EXPECT_EQ(resumedOn, main);
    EXPECT_TRUE(resumed);
}

TEST_F(WebClientTest, RefusedConnectionNamesTheAddress) {
    const std::string url = "http://127.0.0.1:" + std::to_string(FreePort()) + "/x";
    WebRequestOptions options;
    // Bounds the wait in case the system doesn't turn the connection down at once.
    options.connectTimeout = 500ms;
    WebResponse r = Fetch(url, options);
    EXPECT_TRUE(r.networkError);
    EXPECT_FALSE(r.httpError);
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.error, HasSubstr(url));
}

TEST_F(WebClientTest, FileAddresses) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("lumo_web_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The length is given because the text holds a zero byte, where a plain C string would end: 3
    // bytes of mark, 2 of "hi", the zero and 5 of "there" make 11.
    const std::string bytes("\xEF\xBB\xBFhi\0there", 11);
    // The stream is a temporary, so the file is written and closed before the fetch below.
    std::ofstream(dir / "a.bin", std::ios::binary) << bytes;

    const std::string url = "file://" + (dir / "a.bin").string();
    WebResponse text = Fetch(url);
    EXPECT_TRUE(text.ok()) << text.error;
    EXPECT_EQ(std::string(text.body.begin(), text.body.end()), bytes) << "the body is exact";
    EXPECT_EQ(text.text, bytes.substr(3)) << "text drops the byte-order mark";

    WebRequestOptions raw;
    // Asking for bytes leaves text empty and the body whole, mark included.
    raw.expect = WebExpect::Bytes;
    WebResponse b = Fetch(url, raw);
    EXPECT_EQ(b.body.size(), bytes.size());
    EXPECT_EQ(b.text, "");

    WebRequestOptions small;
    // The size limit holds for files as well: 11 bytes against 5.
    small.maxBytes = 5;
    EXPECT_THAT(Fetch(url, small).error, HasSubstr("limit of 5 bytes"));

    const std::string missing = "file://" + (dir / "none.bin").string();
    WebResponse m = Fetch(missing);
    EXPECT_TRUE(m.networkError);
    EXPECT_THAT(m.error, HasSubstr(missing));
    fs::remove_all(dir);
}

TEST_F(WebClientTest, OnlyHttpHttpsAndFileAreAllowed) {
    for (std::string url : {"ftp://127.0.0.1/x", "gopher://127.0.0.1/", "dict://127.0.0.1/d", "scp://h/x",
                            "127.0.0.1/text", "", "http://127.0.0.1/a\nb"}) {
        // Start hands back a request even for an address it refuses; it is already done and
        // carries the error. Waiting on it still takes a frame, so callers meet the same order of
        // events as with a real transfer.
        auto request = WebClient::Instance().Start(url);
        EXPECT_TRUE(request->IsDone()) << url;
        bool resumed = false;
        auto wait = [&]() -> Task<WebResponse> {
            auto r = co_await *request;
            resumed = true;
            co_return r;
        };
        auto task = wait();
        EXPECT_FALSE(resumed) << "even a refusal is delivered in a frame: " << url;
        Step();
        ASSERT_TRUE(task.done()) << url;
        WebResponse r = task.Get();
        EXPECT_TRUE(r.networkError) << url;
        EXPECT_THAT(r.error, HasSubstr("refused"));
        // The first ten characters stop short of the line break in the last address, so the check
        // doesn't depend on how the message shows it.
        if (!url.empty()) {
            EXPECT_THAT(r.error, HasSubstr(url.substr(0, 10)));
        }
    }
}

TEST_F(WebClientTest, AbortStopsARunningRequest) {
    auto request = WebClient::Instance().Start(server_.Url("/slow"));
    auto wait = [&]() -> Task<WebResponse> { co_return co_await *request; };
    auto task = wait();
    Step(2);
    EXPECT_FALSE(request->IsDone());
    // The request is dropped from the pending ones, and its waiter gets a normal response with a
    // network error, not an exception.
    request->Abort();
    EXPECT_FALSE(task.done()) << "the waiter resumes in a frame, not inside Abort";
    Step();
    ASSERT_TRUE(task.done());
    WebResponse r = task.Get();
    EXPECT_TRUE(r.networkError);
    EXPECT_THAT(r.error, HasSubstr("cancelled"));
    EXPECT_EQ(WebClient::Instance().pendingCount(), 0u);
}

// A task waiting on a request when the engine stops is resumed with a cancelled outcome while the
// engine is still there, so it runs to its end and its frame (with all it holds) is freed; a
// request it starts then is cancelled at once instead of waiting for a frame that never comes.
TEST_F(WebClientTest, ANewEngineServesRequestsAfterTheOldOneStoppedMidRequest) {
    auto pending = WebClient::Instance().Start(server_.Url("/slow"));
    Step();
    // Destroys the engine with the transfer still open; the request must be done by then, with no
    // frame left to finish it.
    engine_.reset();
    EXPECT_EQ(WebClient::Instance().pendingCount(), 0u);
    EXPECT_TRUE(pending->IsDone());
    engine_ = std::make_unique<engine::Engine>();
    EXPECT_EQ(Fetch(server_.Url("/text")).text, "hello");
}

// What became of a task left waiting for an answer: how its wait ended and whether its frame went.
struct WaitOutcome {
    // Stays empty while the task waits, then holds "answered", the response's error, or "engine
    // stopped" if the wait threw.
    std::string how;
    bool frameFreed = false;
};
// Lives inside the coroutine, so its destructor runs when the body ends or when a suspended frame
// is destroyed. The outcome it points to must outlive the task.
struct FrameGuard {
    WaitOutcome* outcome;
    ~FrameGuard() { outcome->frameFreed = true; }
};
// The request is taken by value so that the coroutine's frame shares ownership; a detached task
// outlives the expression that started it, and a reference would dangle.
Task<void> WaitDetached(std::shared_ptr<engine::WebRequest> request, WaitOutcome* outcome) {
    FrameGuard guard{outcome};
    try {
        WebResponse r = co_await *request;
        outcome->how = r.error.empty() ? "answered" : r.error;
    } catch (const engine::EngineStopped&) {
        outcome->how = "engine stopped";
    }
}

TEST_F(WebClientTest, AWaiterUnwindsWhenTheEngineStopsAndItsFrameIsFreed) {
    WaitOutcome outcome;
    engine::Spawn(WaitDetached(WebClient::Instance().Start(server_.Url("/slow")), &outcome));
    Step();
    EXPECT_FALSE(outcome.frameFreed);
    // Stop itself resumes the waiter, by throwing EngineStopped out of its co_await, so no further
    // Step is needed.
    eng().Stop();
    EXPECT_EQ(outcome.how, "engine stopped");
    EXPECT_TRUE(outcome.frameFreed) << "nothing is left waiting for a frame that never comes";
    EXPECT_EQ(WebClient::Instance().pendingCount(), 0u);

    auto late = WebClient::Instance().Start(server_.Url("/text"));
    EXPECT_TRUE(late->IsDone()) << "a stopping engine starts nothing";
    EXPECT_THAT(late->response().error, HasSubstr("the engine stopped"));
}

TEST_F(WebClientTest, AClientEndingWhileItsEngineRunsCancelsItsTransfersAtTheNextFrame) {
    WaitOutcome outcome;
    {
        // The client belongs to this inner set of services and ends with the block, while the
        // fixture's engine runs on.
        engine::Services run;
        engine::Spawn(WaitDetached(WebClient::Instance().Start(server_.Url("/slow")), &outcome));
        Step();
    }
    EXPECT_FALSE(WebClient::HasInstance());
    EXPECT_TRUE(outcome.how.empty()) << "waiters resume in a frame, not as the client ends";
    Step();
    EXPECT_THAT(outcome.how, HasSubstr("was cancelled: the web client ended"));
    EXPECT_TRUE(outcome.frameFreed);
}

// Two endings compete here: the client's cancellation is still waiting for a frame when the engine
// stops. The stop wins, so the waiter sees the exception and not the cancelled response.
TEST_F(WebClientTest, AWaiterLeftByAnEndedClientStillUnwindsWhenTheEngineStopsFirst) {
    WaitOutcome outcome;
    {
        engine::Services run;
        engine::Spawn(WaitDetached(WebClient::Instance().Start(server_.Url("/slow")), &outcome));
        Step();
    }
    eng().Stop();  // before the frame that would have told it
    EXPECT_EQ(outcome.how, "engine stopped");
    EXPECT_TRUE(outcome.frameFreed);
}

}  // namespace
