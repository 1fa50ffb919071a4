/*
 * Tests the content server over real loopback sockets, at three levels: `AnswerRange` alone,
 * `ContentServer` with its limits, and the `serve` command around it. A raw client controls each
 * byte and its timing, which the malformed paths and slow requests need. The fixture builds a
 * content tree with files that may be served and others that must not be, and collects the
 * server's log lines under a lock. A typical test starts a server on a free port, talks to it, and
 * compares both the answers and the log.
 */
#include "app/content_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/cli.h"
#include "app/serve_command.h"
#include "engine/storage/temp_folder.h"
#include "test_support.h"

namespace lumo::app {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

// What came back, split at the first blank line. `head` begins with the status line and ends
// without the line break of its last header.
struct RawAnswer {
    int status = 0;  // 0: no answer at all
    std::string head, body;
};

// `receiveBuffer` (bytes, 0 for the default) is set before connecting, so the window is small
// from the start.
int Connect(int port, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0 && receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connection closes the socket and gives -1, the value a failed `socket` call leaves
    // in `fd`, so callers need only test for a negative result.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the server has closed `fd` (or reset it) within `within`.
bool ClosedByServer(int fd, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    char buf[4096];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        // Zero from `recv` is an orderly close and a negative result a reset. Data that arrives is
        // read and thrown away, so a caller that wants the answer must read it first.
        if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, MSG_DONTWAIT) <= 0) return true;
    }
    return false;
}

// Sends the request line exactly as written: clients tidy "..", so a raw socket is the only way to
// see what the server does with it.
RawAnswer RawRequest(int port, const std::string& method, const std::string& target, const std::string& headers = "") {
    RawAnswer answer;
    const int fd = Connect(port);
    if (fd < 0) return answer;
    // `headers` must be empty or complete lines, each ending in a line break, because the next
    // header follows directly. `Connection: close` asks the server to end the connection after its
    // answer, which is what ends the read loop below.
    const std::string request =
        method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n" + headers + "Connection: close\r\n\r\n";
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string all;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) all.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    const std::size_t split = all.find("\r\n\r\n");
    if (all.rfind("HTTP/1.1 ", 0) != 0 || split == std::string::npos) return answer;
    // "HTTP/1.1 " takes nine characters, so the three digits of the status begin at index 9.
    answer.status = std::stoi(all.substr(9, 3));
    answer.head = all.substr(0, split);
    answer.body = all.substr(split + 4);
    return answer;
}

// The line break in front ties the match to the start of a header line, and the name is compared
// with its case. "(none)" for a missing header lets the tables state its absence as an expected
// value.
std::string HeaderValue(const std::string& head, const std::string& name) {
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    // Four characters beyond the name: the line break before it and the colon and space after it.
    const std::size_t start = at + name.size() + 4;
    return head.substr(start, head.find("\r\n", start) - start);
}

// A content tree with a secret beside it, a symlink out to that secret and one that stays inside.
class ContentServerTest : public ::testing::Test {
protected:
    ContentServerTest() {
        fs::create_directories(root() / "Game" / "Dovrelin" / "MusicTable");
        fs::create_directories(root() / "songs");
        storage_test::WriteRaw(root() / "Game" / "Dovrelin" / "MusicTable" / "musicTable_1.json", R"([{"musicId": 1}])");
        storage_test::WriteRaw(root() / "songs" / "1.mp3", std::string(100'000, '\xFB'));  // several chunks
        // The capital extension checks that the type does not depend on case. The space after the
        // second byte also ends the hex escape, which would otherwise swallow the `c`.
        storage_test::WriteRaw(root() / "songs" / "1.JPG", "\xFF\xD8 cover");
        storage_test::WriteRaw(root() / "notes.txt", "notes");
        storage_test::WriteRaw(root() / "index.html", "<p>hi</p>");
        storage_test::WriteRaw(root() / "blob.xyz", "?");
        storage_test::WriteRaw(root() / "empty.txt", "");
        storage_test::WriteRaw(root() / "count.bin", Counting());
        storage_test::WriteRaw(root() / ".env", "hidden");
        storage_test::WriteRaw(tmp_.path() / "secret.txt", "SECRET");
        fs::create_symlink(tmp_.path() / "secret.txt", root() / "escape.txt");
        // Leads to the folder above the root, so `/up/secret.txt` reaches the secret without any
        // ".." in the path.
        fs::create_directory_symlink(tmp_.path(), root() / "up");
        fs::create_symlink(root() / "notes.txt", root() / "linked.txt");
    }
    fs::path root() const { return tmp_.path() / "content"; }
    // 1000 bytes where every offset reads differently from its neighbours.
    static std::string Counting() {
        // The pattern repeats after 251 bytes, so a range shifted by one shows: offset 500 holds
        // 249 and offset 501 holds 250.
        std::string bytes(1000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
        return bytes;
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(linesLock_);
        return lines_;
    }
    // The log callback keeps `this`, so a server must not outlive the fixture; the tests hold
    // theirs in local variables.
    ContentServer MakeServer(ContentServerLimits limits = {}) {
        return ContentServer(
            root(),
            [this](const std::string& line) {
                std::lock_guard lock(linesLock_);
                lines_.push_back(line);
            },
            limits);
    }

    storage_test::TempFolder tmp_;
    std::mutex linesLock_;
    std::vector<std::string> lines_;
};

TEST_F(ContentServerTest, ServesFilesWithTheirTypesAndLogsEachRequest) {
    ContentServer server = MakeServer();
    const int port = server.Start();
    ASSERT_GT(port, 0);
    EXPECT_EQ(server.BaseUrl(), "http://127.0.0.1:" + std::to_string(port) + "/");

    struct Case {
        std::string target, type, body;
    } cases[] = {
        {"/Game/Dovrelin/MusicTable/musicTable_1.json", "application/json", R"([{"musicId": 1}])"},
        {"/songs/1.mp3", "audio/mpeg", std::string(100'000, '\xFB')},
        {"/songs/1.JPG", "image/jpeg", "\xFF\xD8 cover"},
        {"/notes.txt", "text/plain; charset=utf-8", "notes"},
        {"/index.html", "text/html; charset=utf-8", "<p>hi</p>"},
        {"/blob.xyz", "application/octet-stream", "?"},
        {"/empty.txt", "text/plain; charset=utf-8", ""},
        {"/linked.txt", "text/plain; charset=utf-8", "notes"},  // a symlink that stays inside
        {"/songs//1.JPG?v=2", "image/jpeg", "\xFF\xD8 cover"},
        {"/%73ongs/1.JPG", "image/jpeg", "\xFF\xD8 cover"},
    };
    // Each target is asked for twice: HEAD has to give the length of the GET body and send none of
    // it.
    for (const Case& c : cases) {
        const RawAnswer get = RawRequest(port, "GET", c.target);
        EXPECT_EQ(get.status, 200) << c.target;
        EXPECT_THAT(get.head, HasSubstr("Content-Type: " + c.type + "\r\n")) << c.target;
        EXPECT_THAT(get.head, HasSubstr("Content-Length: " + std::to_string(c.body.size()))) << c.target;
        EXPECT_TRUE(get.body == c.body) << c.target;

        const RawAnswer head = RawRequest(port, "HEAD", c.target);
        EXPECT_EQ(head.status, 200) << c.target;
        EXPECT_THAT(head.head, HasSubstr("Content-Length: " + std::to_string(c.body.size()))) << c.target;
        EXPECT_EQ(head.body, "") << c.target;
    }
    // The line count below is exact, so the log is read after `Stop` and not while the server is
    // running.
    server.Stop();
    const auto lines = Lines();
    // A log line holds method, target, status and the body bytes sent, hence 100000 for GET and 0
    // for HEAD.
    EXPECT_THAT(lines, Contains("GET /songs/1.mp3 200 100000"));
    EXPECT_THAT(lines, Contains("HEAD /songs/1.mp3 200 0"));
    EXPECT_EQ(lines.size(), 2 * std::size(cases));
}

TEST_F(ContentServerTest, RefusesTraversalListingAndHiddenFiles) {
    ContentServer server = MakeServer();
    const int port = server.Start();
    // 400 is for paths with a parent step, a backslash or a zero byte, plain or encoded. 403
    // covers directories and links that lead out of the root, 404 hidden files as well as missing
    // ones, and 405 the methods POST and DELETE. `%252e` decodes once to `%2e`, an ordinary name
    // that does not exist.
    struct Case {
        std::string method, target;
        int status;
    } cases[] = {
        {"GET", "/../secret.txt", 400},
        {"GET", "/songs/../../secret.txt", 400},
        {"GET", "/%2e%2e/secret.txt", 400},
        {"GET", "/%2E%2E%2Fsecret.txt", 400},
        {"GET", "/songs/%2e%2e/%2e%2e/secret.txt", 400},
        {"GET", "/..%5csecret.txt", 400},
        {"GET", "/notes.txt%00.mp3", 400},
        {"GET", "/%252e%252e/secret.txt", 404},  // decoded once only: a file literally named "%2e%2e"
        {"GET", "//" + (tmp_.path() / "secret.txt").string(), 404},  // still under the root
        {"GET", "/escape.txt", 403},
        {"GET", "/up/secret.txt", 403},
        {"GET", "/", 403},
        {"GET", "/songs/", 403},
        {"GET", "/songs", 403},
        {"HEAD", "/songs", 403},
        {"GET", "/.env", 404},
        {"GET", "/songs/2.mp3", 404},
        {"POST", "/notes.txt", 405},
        {"DELETE", "/notes.txt", 405},
    };
    for (const Case& c : cases) {
        const RawAnswer answer = RawRequest(port, c.method, c.target);
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.target;
        // The body is checked along with the status: a refusal must carry neither the secret, nor
        // a hidden file, nor a directory listing, which `1.mp3` would give away.
        EXPECT_THAT(answer.body, AllOf(Not(HasSubstr("SECRET")), Not(HasSubstr("1.mp3")), Not(HasSubstr("hidden"))))
            << c.target;
    }
    EXPECT_THAT(Lines(), Contains(HasSubstr("GET /songs/ 403 ")));
    // The log keeps the target as it was sent, with `%00` still encoded.
    EXPECT_THAT(Lines(), Contains(HasSubstr("GET /notes.txt%00.mp3 400")));
}

TEST_F(ContentServerTest, AnswersOneByteRangeAndNeverMultipliesTheFile) {
    ContentServer server = MakeServer();
    const int port = server.Start();
    const std::string file = Counting();
    // 41 ranges of the whole file; answering each would send 41000 bytes for one request.
    std::string overlapping = "bytes=0-999";
    for (int i = 0; i < 40; ++i) overlapping += ",0-999";
    // Ends past the file are cut to its last byte, so `990-5000` becomes 990 to 999. A suffix
    // counts from the end: `-7` starts at 1000 - 7 = 993, and one longer than the file gives all
    // of it, still as 206. A start at 1000 or later, or a suffix of zero, selects no byte and
    // gives 416.
    struct Case {
        std::string headers;
        int status;
        std::string contentRange;
        std::string body;
    } cases[] = {
        {"Range: bytes=0-9\r\n", 206, "bytes 0-9/1000", file.substr(0, 10)},
        {"Range: bytes=500-500\r\n", 206, "bytes 500-500/1000", file.substr(500, 1)},
        {"Range: bytes=990-5000\r\n", 206, "bytes 990-999/1000", file.substr(990)},
        {"Range: bytes=-7\r\n", 206, "bytes 993-999/1000", file.substr(993)},
        {"Range: bytes=-5000\r\n", 206, "bytes 0-999/1000", file},
        {"Range: bytes=995-\r\n", 206, "bytes 995-999/1000", file.substr(995)},
        {"Range: bytes=1000-\r\n", 416, "bytes */1000", ""},
        {"Range: bytes=999999999-\r\n", 416, "bytes */1000", ""},
        {"Range: bytes=-0\r\n", 416, "bytes */1000", ""},
        // Several ranges, overlapping or not: the whole file once.
        {"Range: bytes=0-,0-\r\n", 200, "(none)", file},
        {"Range: bytes=0-1, 10-11\r\n", 200, "(none)", file},
        {"Range: " + overlapping + "\r\n", 200, "(none)", file},
        // No validator was ever sent that this could match.
        {"Range: bytes=0-9\r\nIf-Range: \"x\"\r\n", 200, "(none)", file},
    };
    for (const Case& c : cases) {
        const RawAnswer get = RawRequest(port, "GET", "/count.bin", c.headers);
        EXPECT_EQ(get.status, c.status) << c.headers;
        EXPECT_EQ(HeaderValue(get.head, "Content-Range"), c.contentRange) << c.headers;
        if (c.status == 416) {
            EXPECT_THAT(get.body, HasSubstr("past the end")) << c.headers;
        } else {
            EXPECT_TRUE(get.body == c.body) << c.headers << ": " << get.body.size() << " bytes";
        }
        EXPECT_EQ(HeaderValue(get.head, "Content-Length"), std::to_string(get.body.size())) << c.headers;

        const RawAnswer head = RawRequest(port, "HEAD", "/count.bin", c.headers);
        EXPECT_EQ(head.status, c.status) << c.headers;
        EXPECT_EQ(HeaderValue(head.head, "Content-Range"), c.contentRange) << c.headers;
        EXPECT_EQ(head.body, "") << c.headers;
    }
    // An empty file has no byte 0, so even a range open to the end cannot be met.
    EXPECT_EQ(HeaderValue(RawRequest(port, "GET", "/empty.txt", "Range: bytes=0-\r\n").head, "Content-Range"),
              "bytes */0");
    // Refusals carry no range of their own body.
    const RawAnswer refused = RawRequest(port, "POST", "/count.bin", "Range: bytes=0-3\r\n");
    EXPECT_EQ(refused.status, 405);
    EXPECT_EQ(HeaderValue(refused.head, "Content-Range"), "(none)");
    server.Stop();
    EXPECT_THAT(Lines(), Contains("GET /count.bin 206 10"));
    // 51 is the length of the refusal text, so rewording that text changes this number.
    EXPECT_THAT(Lines(), Contains("GET /count.bin 416 51"));
}

// Parses header values against a resource of 10 bytes. `2-4` is inclusive, so its length is 3. A
// header that is malformed, reversed or in another unit asks for the whole file, while a
// well-formed one that starts past the end is unsatisfiable.
TEST(AnswerRange, ReadsTheHeaderAsWrittenByHand) {
    using Kind = RangeAnswer::Kind;
    struct Case {
        std::string header;
        Kind kind;
        std::uint64_t first, length;
    } cases[] = {
        {"bytes=2-4", Kind::Part, 2, 3},
        {" Bytes = 2-4 ", Kind::Part, 2, 3},
        {"bytes=, 2-4 ,", Kind::Part, 2, 3},                // empty list items count for nothing
        {"bytes=0-99999999999999999999999", Kind::Part, 0, 10},  // too big for 64 bits: to the end
        {"bytes=99999999999999999999999-", Kind::Unsatisfiable, 0, 0},
        {"bytes=-99999999999999999999999", Kind::Part, 0, 10},
        {"bytes=4-2", Kind::Whole, 0, 0},
        {"bytes=x-2", Kind::Whole, 0, 0},
        {"bytes=2", Kind::Whole, 0, 0},
        {"bytes=", Kind::Whole, 0, 0},
        {"items=0-3", Kind::Whole, 0, 0},
        {"0-3", Kind::Whole, 0, 0},
    };
    for (const Case& c : cases) {
        const RangeAnswer answer = AnswerRange(c.header, 10);
        EXPECT_EQ(answer.kind, c.kind) << c.header;
        if (c.kind == Kind::Part) {
            EXPECT_EQ(answer.first, c.first) << c.header;
            EXPECT_EQ(answer.length, c.length) << c.header;
        }
    }
}

// Starts a download of a file bigger than the socket buffers and stops reading it; returns once
// the server's sends are waiting, or -1 when it was not served.
int StalledDownload(int port, const std::string& target) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = Connect(port, 4096);
        const std::string get = "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
        (void)::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
        char first[12] = {};
        if (::recv(fd, first, sizeof first, MSG_WAITALL) == sizeof first && std::string(first, 12) == "HTTP/1.1 200") {
            // Samples the unread bytes every 20 ms and takes the download as stalled after five
            // unchanged readings in a row. `last` starts at -1, which no byte count equals, so
            // that takes at least six samples, about 120 ms. The loop gives up waiting after 150
            // samples, about 3 s, and the socket is returned all the same.
            for (int unchanged = 0, last = -1, i = 0; unchanged < 5 && i < 150; ++i) {
                std::this_thread::sleep_for(20ms);
                int queued = 0;
                ::ioctl(fd, FIONREAD, &queued);
                unchanged = queued == last ? unchanged + 1 : 0;
                last = queued;
            }
            return fd;
        }
        ::close(fd);  // a place still being given back by the previous client
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// Clients that trickle their request or stop reading cost a place for a bounded time only, and
// Stop waits for none of them.
TEST_F(ContentServerTest, SlowClientsAreDroppedAndDoNotHoldStop) {
    // The short request timeout is what the trickling client meets. The send timeout of 60 s is
    // far longer, so the stalled downloads keep their places until `Stop`.
    ContentServer server = MakeServer({.requestTimeout = 300ms, .sendTimeout = 60s, .maxConnections = 2});
    const int port = server.Start();

    // A byte every 50 ms: each read is quick, the request never completes.
    const int trickler = Connect(port);
    // Sent over and over, one byte at a time. It holds no blank line, even where its end meets its
    // start, so the head never ends.
    const std::string partial = "GET /notes.txt HTTP/1.1\r\nX-Slow: ";
    bool closed = false;
    // At most 60 bytes at 50 ms each, ten times the 300 ms limit. `ClosedByServer` also does the
    // waiting between bytes.
    for (std::size_t i = 0; i < 60 && !closed; ++i) {
        (void)::send(trickler, partial.data() + i % partial.size(), 1, MSG_NOSIGNAL);
        closed = ClosedByServer(trickler, 50ms);
    }
    EXPECT_TRUE(closed) << "a trickling client was kept for 3 s";
    ::close(trickler);

    // A request head without end is cut off at a bound, not buffered.
    const int flooder = Connect(port);
    const std::string line = "GET /notes.txt HTTP/1.1\r\nX-Big: " + std::string(200'000, 'a');
    (void)::send(flooder, line.data(), line.size(), MSG_NOSIGNAL);
    // The 0.3 s limit could close this connection too; the log line with 65536 bytes, checked at
    // the end, shows which bound was hit.
    EXPECT_TRUE(ClosedByServer(flooder, 3s));
    ::close(flooder);

    // Both places held by downloads that stopped reading: a newcomer is refused at once.
    // Sparse, so it costs no disk.
    storage_test::WriteRaw(root() / "big.bin", "");
    fs::resize_file(root() / "big.bin", std::uintmax_t{256} << 20);
    const int reader1 = StalledDownload(port, "/big.bin"), reader2 = StalledDownload(port, "/big.bin");
    ASSERT_GE(reader1, 0);
    ASSERT_GE(reader2, 0);
    // Both places hold complete requests, so neither can be taken over as in the next test, and
    // the newcomer gets 503.
    EXPECT_EQ(RawRequest(port, "GET", "/notes.txt").status, 503);

    // Their send timeout is a minute.
    const auto t0 = std::chrono::steady_clock::now();
    // Both sends are blocked here. Ending within 5 s shows that `Stop` breaks them off and does
    // not wait out the minute.
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    ::close(reader1);
    ::close(reader2);

    const auto lines = Lines();
    EXPECT_THAT(lines, Contains("dropped a connection from 127.0.0.1: no complete request within 0.3 s"));
    EXPECT_THAT(lines, Contains("dropped a connection from 127.0.0.1: the request passed 65536 bytes"));
    EXPECT_THAT(lines, Contains(HasSubstr("refused a connection from 127.0.0.1")));
}

// However many clients hold places without finishing their request, a client that sends its
// request is served; and Stop does not wait for those still trickling.
TEST_F(ContentServerTest, ANewcomerTakesThePlaceOfTheOldestIncompleteRequest) {
    // Both timeouts are a minute, so a connection closed within seconds was not closed by a
    // timeout.
    ContentServer server = MakeServer({.requestTimeout = 60s, .sendTimeout = 60s, .maxConnections = 2});
    const int port = server.Start();
    const int silent1 = Connect(port);
    std::this_thread::sleep_for(50ms);
    const int silent2 = Connect(port);
    (void)::send(silent2, "G", 1, MSG_NOSIGNAL);

    // Until both have a worker of their own; before that a newcomer can be refused.
    RawAnswer answer;
    for (int i = 0; i < 100 && answer.status != 200; ++i) {
        if (i > 0) std::this_thread::sleep_for(20ms);
        answer = RawRequest(port, "GET", "/notes.txt");
    }
    EXPECT_EQ(answer.body, "notes");
    EXPECT_TRUE(ClosedByServer(silent1, 1s)) << "the oldest gives its place";
    // One place was enough, so the younger connection is kept although its request is incomplete
    // too.
    EXPECT_FALSE(ClosedByServer(silent2, 100ms));

    const auto t0 = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    ::close(silent1);
    ::close(silent2);
    EXPECT_THAT(Lines(), Contains("dropped a connection from 127.0.0.1: its request was still incomplete when a "
                                  "new client needed the place"));
}

TEST_F(ContentServerTest, StartStopAndBadConfiguration) {
    // A missing folder and a plain file are both refused by the constructor, before `Start` is
    // called.
    EXPECT_THROW(ContentServer(root() / "nowhere"), std::invalid_argument);
    EXPECT_THROW(ContentServer(root() / "notes.txt"), std::invalid_argument);

    ContentServer server = MakeServer();
    const int port = server.Start();
    EXPECT_TRUE(server.running());
    ContentServer rival = MakeServer();
    // Written out instead of using EXPECT_THROW because the message is checked too: it has to name
    // address and port.
    try {
        rival.Start("127.0.0.1", port);
        ADD_FAILURE() << "a second server bound a port already in use";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("127.0.0.1:" + std::to_string(port)));
    }
    EXPECT_THROW(rival.Start("192.0.2.1", 0), std::invalid_argument);  // a documentation address
    EXPECT_THROW(rival.Start("not an address", 0), std::invalid_argument);
    server.Stop();
    server.Stop();
    EXPECT_FALSE(server.running());
    EXPECT_EQ(RawRequest(port, "GET", "/notes.txt").status, 0) << "nothing listens once stopped";
    const int again = server.Start();
    EXPECT_EQ(RawRequest(again, "GET", "/notes.txt").status, 200);
}

TEST_F(ContentServerTest, ServeCommandStopsOnSigterm) {
    std::ostringstream out;
    int code = -1;
    // Guards `port`, which the serving thread writes while this one polls it. `code` and `out`
    // need no lock, as they are read after the join.
    std::mutex m;
    int port = 0;
    std::thread serving([&] {
        // `RunServe` blocks until the signal, so it gets a thread of its own. The callback hands
        // out the port the system chose for port 0.
        code = RunServe({.root = root().string(), .port = 0, .bind = "127.0.0.1"}, out, [&](const ContentServer& s) {
            std::lock_guard lock(m);
            port = s.port();
        });
    });
    auto readPort = [&] {
        std::lock_guard lock(m);
        return port;
    };
    for (int i = 0; i < 5000 && readPort() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(readPort(), 0);
    EXPECT_EQ(RawRequest(readPort(), "GET", "/notes.txt").body, "notes");
    // Aimed at the serving thread only: the rest of the test process keeps its handlers.
    pthread_kill(serving.native_handle(), SIGTERM);
    serving.join();
    EXPECT_EQ(code, 0);
    const std::string text = out.str();
    EXPECT_THAT(text, HasSubstr("at http://127.0.0.1:" + std::to_string(port) + "/ (port " + std::to_string(port) + ")"));
    EXPECT_THAT(text, HasSubstr("GET /notes.txt 200 5\n"));
    EXPECT_THAT(text, HasSubstr("SIGTERM received, stopping"));
    EXPECT_EQ(RawRequest(port, "GET", "/notes.txt").status, 0);
}

// Goes through `Main`, where the two addresses that make `Start` throw have to come out as exit
// code 2 and a message with the address in quotes.
TEST_F(ContentServerTest, ServeCommandRefusesABadBindAddress) {
    for (std::string bind : {"192.0.2.1", "not an address"}) {
        std::vector<std::string> args = {"lumo", "serve", "--root", root().string(), "--port", "0", "--bind", bind};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        EXPECT_EQ(Main(static_cast<int>(argv.size()), argv.data(), out, err), 2) << bind;
        EXPECT_THAT(err.str(), HasSubstr("\"" + bind + "\"")) << bind;
    }
}

}  // namespace
}  // namespace lumo::app
