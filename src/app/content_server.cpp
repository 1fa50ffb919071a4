#include "app/content_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <list>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <httplib.h>
#include <spdlog/spdlog.h>

namespace lumo::app {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
// A request head is a few hundred bytes; the library grows a header line without bound, so the
// bytes read from one connection are capped.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
// How often a wait on a socket looks up to see whether the server is stopping.
constexpr std::chrono::milliseconds kStopPoll{50};

using Clock = std::chrono::steady_clock;

// Request targets come from the network; control bytes must not reach a terminal or a log file raw.
std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            out += fmt::format("\\x{:02x}", c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

bool Inside(const fs::path& root, const fs::path& path) {
    auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}

void Refuse(httplib::Response& res, int status, const std::string& reason) {
    res.status = status;
    res.set_content(reason + "\n", "text/plain; charset=utf-8");
}

std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Decimal digits only; a value too big for 64 bits saturates, which any file size is below.
bool ParseDigits(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return true;
}

void AddressOf(int sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    auto* a = reinterpret_cast<sockaddr*>(&addr);
    if ((peer ? ::getpeername(sock, a, &len) : ::getsockname(sock, a, &len)) != 0) return;
    char host[NI_MAXHOST], service[NI_MAXSERV];
    if (::getnameinfo(a, len, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0) return;
    ip = host;
    port = std::atoi(service);
}

std::string PeerOf(int sock) {
    std::string ip;
    int port = 0;
    AddressOf(sock, true, ip, port);
    return ip.empty() ? "an unknown peer" : ip;
}

// The library's own connection loop applies its read timeout to each read and notices a stop only
// between requests, so a client sending a byte every few seconds holds a worker (and Stop) for
// ever. This stream gives the request one deadline in all, caps its size, bounds a stalled send,
// and gives up within kStopPoll of a stop or of being evicted.
class ConnectionStream final : public httplib::Stream {
public:
    enum class Ending { None, Timeout, TooLarge, Stalled, Evicted, Stopped };

    ConnectionStream(int sock, const ContentServerLimits& limits, const std::atomic<socket_t>& listener)
        : sock_(sock), limits_(limits), listener_(listener), readDeadline_(Clock::now() + limits.requestTimeout) {}

    bool is_readable() const override { return next_ < end_ || Wait(POLLIN, readDeadline_); }
    bool is_writable() const override { return Wait(POLLOUT, Clock::now() + limits_.sendTimeout); }

    ssize_t read(char* ptr, std::size_t size) override {
        if (next_ == end_) {
            if (received_ >= kMaxRequestBytes) {
                Mark(Ending::TooLarge);
                return -1;
            }
            while (true) {
                if (!Wait(POLLIN, readDeadline_)) return -1;
                const std::size_t room = std::min(buffer_.size(), kMaxRequestBytes - received_);
                const ssize_t n = ::recv(sock_, buffer_.data(), room, MSG_DONTWAIT);
                if (n > 0) {
                    received_ += static_cast<std::size_t>(n);
                    next_ = 0;
                    end_ = static_cast<std::size_t>(n);
                    break;
                }
                if (n == 0) return 0;
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
            }
        }
        const std::size_t n = std::min(size, end_ - next_);
        std::memcpy(ptr, buffer_.data() + next_, n);
        next_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, std::size_t size) override {
        while (true) {
            if (!Wait(POLLOUT, Clock::now() + limits_.sendTimeout)) return -1;
            const ssize_t n = ::send(sock_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n >= 0) return n;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(sock_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(sock_, false, ip, port); }
    socket_t socket() const override { return sock_; }

    // Makes every wait give up; safe from another thread.
    void Evict() { evicted_ = true; }
    Ending ending() const { return ending_; }

private:
    void Mark(Ending why) const {
        if (ending_ == Ending::None) ending_ = why;
    }

    bool Wait(short events, Clock::time_point deadline) const {
        while (true) {
            if (listener_ == INVALID_SOCKET) {
                Mark(Ending::Stopped);
                return false;
            }
            if (evicted_) {
                Mark(Ending::Evicted);
                return false;
            }
            const auto now = Clock::now();
            if (now >= deadline) {
                Mark(events == POLLIN ? Ending::Timeout : Ending::Stalled);
                return false;
            }
            const auto slice = std::min<Clock::duration>(deadline - now, kStopPoll);
            pollfd fd{sock_, events, 0};
            const int ready = ::poll(&fd, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
            // An error or hang-up is reported by the recv or send that follows.
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
    }

    int sock_;
    const ContentServerLimits& limits_;
    const std::atomic<socket_t>& listener_;
    Clock::time_point readDeadline_;
    std::atomic<bool> evicted_{false};
    std::array<char, 4096> buffer_{};
    std::size_t next_ = 0, end_ = 0, received_ = 0;
    mutable Ending ending_ = Ending::None;
};

// Set on the accepting thread while it turns away a connection.
thread_local bool tRefusing = false;

// Runs each connection on a worker of its own, up to a limit; workers are started as needed and
// kept. At the limit, `makeRoom` may free a place (the newcomer then runs at once while the
// evicted connection winds down); otherwise the connection is run on the accepting thread with
// tRefusing set, to be answered 503 and closed rather than queued behind slow clients.
class ConnectionQueue final : public httplib::TaskQueue {
public:
    ConnectionQueue(std::size_t limit, std::function<bool()> makeRoom)
        : limit_(std::max<std::size_t>(limit, 1)), makeRoom_(std::move(makeRoom)) {}
    ~ConnectionQueue() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard lock(mutex_);
            // An evicted connection takes a moment to wind down; twice the limit bounds the
            // threads even when clients arrive faster than that.
            if (busy_ < limit_ || (busy_ < 2 * limit_ && makeRoom_())) {
                bool started = jobs_.size() < idle_;
                if (!started) {
                    try {
                        workers_.emplace_back([this] { Work(); });
                        started = true;
                    } catch (const std::system_error&) {
                        started = !workers_.empty();  // one of them takes it when it is free
                    }
                }
                if (started) {
                    ++busy_;
                    jobs_.push_back(std::move(fn));
                    wake_.notify_one();
                    return;
                }
            }
        }
        tRefusing = true;
        fn();
        tRefusing = false;
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_)
            if (worker.joinable()) worker.join();
    }

private:
    void Work() {
        std::unique_lock lock(mutex_);
        while (true) {
            ++idle_;
            wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
            --idle_;
            // Jobs left at a stop still run: each closes its socket, at once since the server is
            // stopping.
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            --busy_;
        }
    }

    const std::size_t limit_;
    const std::function<bool()> makeRoom_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    std::size_t busy_ = 0;  // connections running or waiting for a worker
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

// The library's server with its connection handling replaced: one request per connection, read
// and written through ConnectionStream, on the threads of a ConnectionQueue.
class HttpServer final : public httplib::Server {
public:
    HttpServer(const ContentServerLimits& limits, const ContentServer::LogSink& log) : limits_(limits), log_(log) {
        new_task_queue = [this] { return new ConnectionQueue(limits_.maxConnections, [this] { return EvictOldestWaiting(); }); };
    }

private:
    bool process_and_close_socket(socket_t sock) override {
        bool ok = false;
        if (tRefusing) {
            TurnAway(sock);
        } else if (svr_sock_ != INVALID_SOCKET) {
            ConnectionStream stream(sock, limits_, svr_sock_);
            Waiting waiting(*this, stream);
            bool closed = false;
            ok = process_request(stream, true, closed, [&](httplib::Request& req) {
                waiting.End();  // the whole request is in
                // Ranges are answered by the content handler; the library's own handling of them
                // is wrong past the end of the file and for overlapping sets.
                req.ranges.clear();
            });
            waiting.End();
            LogEnding(sock, stream.ending());
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    // Keeps a connection on the list of those still reading their request, oldest first.
    class Waiting {
    public:
        Waiting(HttpServer& server, ConnectionStream& stream) : server_(server), stream_(stream) {
            std::lock_guard lock(server_.waitingLock_);
            entry_ = server_.waiting_.insert(server_.waiting_.end(), this);
            listed_ = true;
        }
        ~Waiting() { End(); }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
        void End() {
            std::lock_guard lock(server_.waitingLock_);
            if (listed_) server_.waiting_.erase(entry_);
            listed_ = false;
        }

    private:
        friend class HttpServer;
        HttpServer& server_;
        ConnectionStream& stream_;
        std::list<Waiting*>::iterator entry_;
        bool listed_ = false;  // guarded by waitingLock_
    };

    // A client that has not finished its request after all this time gives its place to a new
    // one, so trickling clients cannot take every place; a client that sent its request is never
    // evicted.
    bool EvictOldestWaiting() {
        std::lock_guard lock(waitingLock_);
        if (waiting_.empty()) return false;
        Waiting* oldest = waiting_.front();
        waiting_.pop_front();
        oldest->listed_ = false;
        oldest->stream_.Evict();
        return true;
    }

    void TurnAway(socket_t sock) {
        const std::string peer = PeerOf(sock);
        static constexpr std::string_view kBody = "too many connections; try again shortly\n";
        const std::string answer = fmt::format(
            "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 1\r\n"
            "Content-Type: text/plain; charset=utf-8\r\nContent-Length: {}\r\n\r\n{}",
            kBody.size(), kBody);
        (void)::send(sock, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        ::shutdown(sock, SHUT_WR);
        // Closing with the request unread would reset the connection, and a reset can discard the
        // answer before the client reads it; wait a moment for the request and drop it.
        const auto until = Clock::now() + std::chrono::milliseconds(20);
        std::array<char, 4096> sink;
        for (std::size_t drained = 0; drained < kMaxRequestBytes && Clock::now() < until;) {
            pollfd fd{sock, POLLIN, 0};
            if (::poll(&fd, 1, 5) <= 0) continue;
            const ssize_t n = ::recv(sock, sink.data(), sink.size(), MSG_DONTWAIT);
            if (n <= 0) break;
            drained += static_cast<std::size_t>(n);
        }
        log_(fmt::format("refused a connection from {}: {} connections are sending or receiving already", peer,
                         limits_.maxConnections));
    }

    void LogEnding(socket_t sock, ConnectionStream::Ending ending) {
        using Ending = ConnectionStream::Ending;
        const auto seconds = [](std::chrono::milliseconds d) { return std::chrono::duration<double>(d).count(); };
        switch (ending) {
            case Ending::Timeout:
                log_(fmt::format("dropped a connection from {}: no complete request within {:g} s", PeerOf(sock),
                                 seconds(limits_.requestTimeout)));
                break;
            case Ending::TooLarge:
                log_(fmt::format("dropped a connection from {}: the request passed {} bytes", PeerOf(sock),
                                 kMaxRequestBytes));
                break;
            case Ending::Stalled:
                log_(fmt::format("dropped a connection from {}: nothing could be sent for {:g} s", PeerOf(sock),
                                 seconds(limits_.sendTimeout)));
                break;
            case Ending::Evicted:
                log_(fmt::format("dropped a connection from {}: its request was still incomplete when a new client "
                                 "needed the place",
                                 PeerOf(sock)));
                break;
            case Ending::None:
            case Ending::Stopped:
                break;
        }
    }

    const ContentServerLimits& limits_;
    const ContentServer::LogSink& log_;
    std::mutex waitingLock_;
    std::list<Waiting*> waiting_;
};

// Why `bind`:`port` cannot be bound (an errno value), or 0 when it can; throws
// std::invalid_argument when `bind` is not an address at all.
int BindError(const std::string& bind, int port) {
    if (bind.empty()) throw std::invalid_argument("cannot listen on \"\": the address is empty");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int e = ::getaddrinfo(bind.c_str(), service.c_str(), &hints, &found); e != 0)
        throw std::invalid_argument(fmt::format("cannot listen on \"{}\": {}", Printable(bind), ::gai_strerror(e)));
    int error = EADDRNOTAVAIL;
    for (const addrinfo* a = found; a && error != 0; a = a->ai_next) {
        const int probe = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (probe < 0) continue;
        int yes = 1;
        ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        error = ::bind(probe, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        ::close(probe);
    }
    ::freeaddrinfo(found);
    return error;
}

}  // namespace

RangeAnswer AnswerRange(std::string_view header, std::uint64_t size) {
    const RangeAnswer whole;
    header = TrimSpace(header);
    const std::size_t eq = header.find('=');
    if (eq == std::string_view::npos) return whole;
    std::string unit(TrimSpace(header.substr(0, eq)));
    std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::tolower(c); });
    if (unit != "bytes") return whole;  // a unit we do not know is ignored

    std::string_view spec;
    int count = 0;
    for (std::string_view rest = header.substr(eq + 1); !rest.empty();) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = TrimSpace(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (item.empty()) continue;
        spec = item;
        ++count;
    }
    // Several ranges: the whole file, never a part per range (overlapping ones would repeat bytes).
    if (count != 1) return whole;

    const std::size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view firstText = spec.substr(0, dash), lastText = spec.substr(dash + 1);
    std::uint64_t first = 0, last = 0;
    if (firstText.empty()) {  // "-N": the last N bytes
        if (!ParseDigits(lastText, last)) return whole;
        if (last == 0 || size == 0) return {RangeAnswer::Kind::Unsatisfiable};
        const std::uint64_t length = std::min(last, size);
        return {RangeAnswer::Kind::Part, size - length, length};
    }
    if (!ParseDigits(firstText, first)) return whole;
    if (lastText.empty()) {
        last = std::numeric_limits<std::uint64_t>::max();
    } else if (!ParseDigits(lastText, last) || last < first) {
        return whole;
    }
    if (first >= size) return {RangeAnswer::Kind::Unsatisfiable};
    last = std::min(last, size - 1);
    return {RangeAnswer::Kind::Part, first, last - first + 1};
}

ContentServer::ContentServer(fs::path root, LogSink log, ContentServerLimits limits)
    : log_(std::move(log)), limits_(limits) {
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        throw std::invalid_argument("content root \"" + root.string() + "\" is not a folder");
    root_ = fs::canonical(root, ec);
    if (ec) throw std::invalid_argument("content root \"" + root.string() + "\" cannot be opened: " + ec.message());
    if (!log_) log_ = [](const std::string& line) { spdlog::info("{}", line); };
}

ContentServer::~ContentServer() { Stop(); }

std::string_view ContentServer::ContentType(const fs::path& file) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
        {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".tsv", "text/tab-separated-values; charset=utf-8"},
        {".csv", "text/csv; charset=utf-8"},
        {".md", "text/markdown; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".xml", "application/xml"},
    }};
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [e, type] : kTypes)
        if (e == ext) return type;
    return "application/octet-stream";
}

ContentLookup ContentServer::Resolve(std::string_view requestPath) const {
    if (requestPath.empty() || requestPath.front() != '/') return {400, {}, "the path must start with \"/\""};
    if (requestPath.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos)
        return {400, {}, "the path holds a backslash or NUL"};

    fs::path candidate = root_;
    std::size_t start = 1;
    while (start <= requestPath.size()) {
        std::size_t end = requestPath.find('/', start);
        if (end == std::string_view::npos) end = requestPath.size();
        const std::string_view segment = requestPath.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") return {400, {}, "the path leaves the content root"};
        // Dot files (.git, editor leftovers) are not content.
        if (segment.front() == '.') return {404, {}, "not found"};
        candidate /= std::string(segment);
    }

    std::error_code ec;
    const fs::path file = fs::canonical(candidate, ec);
    if (ec) return {404, {}, "not found"};
    // A symlink may point anywhere; only what ends up inside the root is served.
    if (!Inside(root_, file)) return {403, {}, "the path leads outside the content root"};
    if (fs::is_directory(file, ec)) return {403, {}, "folders are not listed"};
    if (!fs::is_regular_file(file, ec)) return {404, {}, "not found"};
    return {200, file, {}};
}

void ContentServer::Route() {
    // Every request is answered before routing: no pattern matching of the path, and methods other
    // than GET and HEAD get a proper 405.
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "GET" && req.method != "HEAD") {
            res.set_header("Allow", "GET, HEAD");
            Refuse(res, 405, "only GET and HEAD are served");
            return httplib::Server::HandlerResponse::Handled;
        }
        const ContentLookup found = Resolve(req.path);
        if (found.status != 200) {
            Refuse(res, found.status, found.reason);
            return httplib::Server::HandlerResponse::Handled;
        }
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(found.file, ec);
        auto in = std::make_shared<std::ifstream>(found.file, std::ios::binary);
        if (ec || !*in) {
            Refuse(res, 403, "the file cannot be read");
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::string type(ContentType(found.file));
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Accept-Ranges", "bytes");
        // We send no validator an If-Range could match, so a conditional range gets the whole file.
        RangeAnswer range;
        if (req.has_header("Range") && !req.has_header("If-Range"))
            range = AnswerRange(req.get_header_value("Range"), size);
        if (range.kind == RangeAnswer::Kind::Unsatisfiable) {
            res.set_header("Content-Range", fmt::format("bytes */{}", size));
            Refuse(res, 416, fmt::format("the range is past the end of the file ({} bytes)", size));
            return httplib::Server::HandlerResponse::Handled;
        }
        res.status = 200;
        if (size == 0) {
            res.set_content("", type);  // a provider sends no length for 0
            return httplib::Server::HandlerResponse::Handled;
        }
        std::uint64_t first = 0, length = size;
        if (range.kind == RangeAnswer::Kind::Part) {
            first = range.first;
            length = range.length;
            res.status = 206;
            res.set_header("Content-Range", fmt::format("bytes {}-{}/{}", first, first + length - 1, size));
        }
        // Streamed, so a large song is not held in memory; a read that fails mid-way drops the
        // connection, and the client sees a body shorter than its Content-Length rather than a
        // complete-looking one.
        res.set_content_provider(
            static_cast<std::size_t>(length), type,
            [in, first](std::size_t offset, std::size_t count, httplib::DataSink& sink) {
                std::array<char, kChunkBytes> buffer;
                in->clear();
                in->seekg(static_cast<std::streamoff>(first + offset));
                const std::size_t want = std::min(count, buffer.size());
                in->read(buffer.data(), static_cast<std::streamsize>(want));
                const auto got = static_cast<std::size_t>(in->gcount());
                if (got == 0) return false;
                return sink.write(buffer.data(), got);
            });
        return httplib::Server::HandlerResponse::Handled;
    });
    server_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        std::size_t bytes = 0;
        if (req.method != "HEAD") bytes = res.content_provider_ ? res.content_length_ : res.body.size();
        // A request line that never arrived whole leaves both empty.
        const std::string& target = req.target.empty() ? req.path : req.target;
        log_(fmt::format("{} {} {} {}", req.method.empty() ? "-" : Printable(req.method),
                         target.empty() ? "-" : Printable(target), res.status, bytes));
    });
}

int ContentServer::Start(const std::string& bind, int port) {
    if (server_) throw std::logic_error("the content server is already running");
    if (port < 0 || port > 65535) throw std::invalid_argument(fmt::format("port {} is out of range", port));
    // An address that is not this machine's is a mistake on the command line, not a failure here.
    if (BindError(bind, 0) == EADDRNOTAVAIL)
        throw std::invalid_argument(fmt::format("cannot listen on \"{}\": not an address of this machine", Printable(bind)));
    server_ = std::make_unique<HttpServer>(limits_, log_);
    // The library's default adds SO_REUSEPORT, which lets a second server share a port that is in
    // use; SO_REUSEADDR alone still allows a restart while old connections linger.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    Route();
    const int bound = port == 0 ? server_->bind_to_any_port(bind) : (server_->bind_to_port(bind, port) ? port : -1);
    if (bound <= 0) {
        server_.reset();
        const int error = BindError(bind, port);
        throw std::runtime_error(fmt::format("cannot listen on {}:{}{}", Printable(bind), port,
                                             error != 0 ? ": " + std::string(std::strerror(error)) : ""));
    }
    bind_ = bind;
    port_ = bound;
    thread_ = std::thread([s = server_.get()] { s->listen_after_bind(); });
    // A stop issued before the accept loop runs would be missed and leave the loop running.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void ContentServer::Stop() {
    if (!server_) return;
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

bool ContentServer::running() const { return server_ && server_->is_running(); }

std::string ContentServer::BaseUrl() const {
    const bool v6 = bind_.find(':') != std::string::npos;
    return fmt::format("http://{}:{}/", v6 ? "[" + bind_ + "]" : bind_, port_);
}

}  // namespace lumo::app
