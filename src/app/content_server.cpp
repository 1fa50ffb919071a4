#include "app/content_server.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/socket.h>

#include <fmt/format.h>
#include <httplib.h>
#include <spdlog/spdlog.h>

namespace lumo::app {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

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

}  // namespace

ContentServer::ContentServer(fs::path root, LogSink log) : log_(std::move(log)) {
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
        res.status = 200;
        res.set_header("X-Content-Type-Options", "nosniff");
        if (size == 0) {
            res.set_content("", std::string(ContentType(found.file)));  // a provider sends no length for 0
            return httplib::Server::HandlerResponse::Handled;
        }
        // Streamed, so a large song is not held in memory; a read that fails mid-way drops the
        // connection, and the client sees a body shorter than its Content-Length rather than a
        // complete-looking one.
        res.set_content_provider(
            static_cast<std::size_t>(size), std::string(ContentType(found.file)),
            [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::array<char, kChunkBytes> buffer;
                in->clear();
                in->seekg(static_cast<std::streamoff>(offset));
                const std::size_t want = std::min(length, buffer.size());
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
        log_(fmt::format("{} {} {} {}", Printable(req.method), Printable(req.target.empty() ? req.path : req.target),
                         res.status, bytes));
    });
}

int ContentServer::Start(const std::string& bind, int port) {
    if (server_) throw std::logic_error("the content server is already running");
    if (port < 0 || port > 65535) throw std::invalid_argument(fmt::format("port {} is out of range", port));
    server_ = std::make_unique<httplib::Server>();
    // The library's default adds SO_REUSEPORT, which lets a second server share a port that is in
    // use; SO_REUSEADDR alone still allows a restart while old connections linger.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // One request per connection: an idle keep-alive client would otherwise hold Stop for the
    // whole keep-alive timeout, and a new connection costs little next to a song download.
    server_->set_keep_alive_max_count(1);
    server_->set_keep_alive_timeout(2);
    Route();
    const int bound = port == 0 ? server_->bind_to_any_port(bind) : (server_->bind_to_port(bind, port) ? port : -1);
    if (bound <= 0) {
        server_.reset();
        throw std::runtime_error(fmt::format("cannot listen on {}:{}", bind, port));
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
