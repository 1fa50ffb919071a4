#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace lumo::app {

// Where a request path leads inside a content root: a file to send, or the status of a refusal
// and why.
struct ContentLookup {
    int status = 200;
    std::filesystem::path file;  // canonical, set when status is 200
    std::string reason;          // set for a refusal
};

// Bounds that keep slow or stalled clients from holding the server.
struct ContentServerLimits {
    // The whole request (line and headers) must arrive within this, counted from the connection's
    // accept; a client trickling bytes or sending nothing is dropped when it runs out.
    std::chrono::milliseconds requestTimeout{10'000};
    // A response that cannot send a byte for this long is dropped.
    std::chrono::milliseconds sendTimeout{30'000};
    // Connections served at once. One beyond them takes the place of the oldest connection still
    // waiting for its request, or when there is none is answered 503 at once and closed.
    std::size_t maxConnections = 64;
};

// What a Range header asks of a file of a given size. Only a single range is honoured: a request
// for several is answered with the whole file, so a few bytes of header can never multiply the
// output.
struct RangeAnswer {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    std::uint64_t first = 0;   // set for Part
    std::uint64_t length = 0;  // set for Part, at least 1
};
RangeAnswer AnswerRange(std::string_view rangeHeader, std::uint64_t size);

// A static server of a content tree for local work and tests: GET and HEAD of the regular files
// under its root, with a content type by extension. Paths that would leave the root ("..", also
// when percent-encoded, or a symlink pointing outside) are refused, hidden files are not served and
// folders are never listed. A single byte range is answered 206 (416 past the end). Each request is
// logged as one line: method, target, status, bytes; a refused or dropped connection also gets one.
class ContentServer {
public:
    using LogSink = std::function<void(const std::string& line)>;

    // Throws std::invalid_argument when `root` is not a folder. Without a sink, request lines go
    // to the engine log. The sink is called from the server's own threads, several at once.
    explicit ContentServer(std::filesystem::path root, LogSink log = {}, ContentServerLimits limits = {});
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Listens on `bind`:`port` (0 picks a free port) and serves on a thread of its own until Stop.
    // Returns the port. Throws std::invalid_argument when `bind` is not an address of this machine,
    // std::runtime_error when it cannot be bound (a port in use, say).
    int Start(const std::string& bind = "127.0.0.1", int port = 0);
    // Stops accepting, drops the connections still open (a transfer in progress is cut short, so
    // its client sees fewer bytes than announced) and joins the threads; it does not wait for slow
    // clients. Safe to repeat.
    void Stop();

    bool running() const;
    int port() const { return port_; }
    // "http://<bind>:<port>/", the base address to give the game as --content-url.
    std::string BaseUrl() const;
    const std::filesystem::path& root() const { return root_; }

    // What a decoded request path ("/Game/x.json") names under the root.
    ContentLookup Resolve(std::string_view requestPath) const;
    // The Content-Type sent for a file, by its extension; unknown ones are application/octet-stream.
    static std::string_view ContentType(const std::filesystem::path& file);

private:
    void Route();

    std::filesystem::path root_;  // canonical
    LogSink log_;
    ContentServerLimits limits_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::string bind_;
    int port_ = 0;
};

}  // namespace lumo::app
