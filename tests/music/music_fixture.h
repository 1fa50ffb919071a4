/*
 * Gives the music tests two loopback HTTP servers and a fixture with its own data folder. Each
 * server takes its port in its constructor, answers on a background thread, and joins that thread
 * in its destructor. Tests build addresses with Url() and can compare downloads with song() and
 * cover(). The hit counters are written by the server's threads and read by the test, so they sit
 * behind a mutex. MusicTest points the engine at a temporary folder, and Await() steps the engine
 * until a task finishes.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "engine/audio/audio_mixer.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/temp_folder.h"
#include "framework/core/timer_manager.h"
#include "music/audio_manager.h"
#include "music/download_manager.h"
#include "test_support.h"

namespace lumo::test {

inline const std::filesystem::path kSongFixture = std::filesystem::path(LUMO_FIXTURES) / "audio" / "sine_440hz_1s.mp3";
// An 8 x 4 JPEG.
inline const std::filesystem::path kCoverFixture = std::filesystem::path(LUMO_FIXTURES) / "music" / "cover.jpg";

// A song server on a loopback port: every path ending in ".mp3" serves the song, "/cover.jpg" a
// picture, "/notcover.jpg" JPEG-looking bytes that are no picture, "/chart.json" a chart;
// "/missing.mp3" is a 404 whose body is the song, "/short.mp3" a
// Content-Length larger than the body it sends, "/fragment.mp3" the first 1000 bytes with a
// Content-Range saying so, "/partial.mp3" the same as a 206, "/notaudio.mp3" text. Counts
// requests by path.
class SongServer {
public:
    SongServer() {
        song_ = storage_test::ReadAll(kSongFixture);
        cover_ = storage_test::ReadAll(kCoverFixture);
        server_.set_keep_alive_max_count(1);
        // httplib takes the first registered handler that matches, so the exact .mp3 paths must
        // come before the catch-all pattern below. After it, "/missing.mp3" would be answered with
        // a 200.
        server_.Get("/missing.mp3", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.status = 404;
            res.set_content(song_, "audio/mpeg");
        });
        server_.Get("/short.mp3", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            // The first provider call, at offset 0, writes this half; the next arrives with offset
            // equal to half and returns false. It is captured by value because the provider runs
            // after this handler has returned.
            const std::size_t half = song_.size() / 2;
            res.set_content_provider(song_.size(), "audio/mpeg", [this, half](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset >= half) return false;  // hang up with the rest unsent
                return sink.write(song_.data(), half);
            });
        });
        // The first 1000 bytes as if they were the file, with a Content-Range that says otherwise.
        server_.Get("/fragment.mp3", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            // Both ends of the range are inclusive, so 0-999 is the 1000 bytes that substr(0,
            // 1000) gives.
            res.set_header("Content-Range", "bytes 0-999/" + std::to_string(song_.size()));
            res.set_content(song_.substr(0, 1000), "audio/mpeg");
        });
        server_.Get("/partial.mp3", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.status = 206;
            res.set_header("Content-Range", "bytes 0-999/" + std::to_string(song_.size()));
            res.set_content(song_.substr(0, 1000), "audio/mpeg");
        });
        server_.Get("/notaudio.mp3", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.set_content("<html>gone fishing</html>", "text/html");
        });
        server_.Get(R"(/.*\.mp3)", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.set_content(song_, "audio/mpeg");
        });
        server_.Get("/cover.jpg", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.set_content(cover_, "image/jpeg");
        });
        server_.Get("/notcover.jpg", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.set_content(kNotCover, "image/jpeg");
        });
        server_.Get("/chart.json", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.set_content(R"({"chart": 1})", "application/json");
        });
        // Binding on this thread makes port_ final before Url() can be called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("the song server found no free port");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // httplib's stop() does nothing until the server is running, so a destructor that came too
        // early would wait in join() without end. The loop allows about two seconds.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SongServer() {
        server_.stop();
        thread_.join();
    }
    SongServer(const SongServer&) = delete;
    SongServer& operator=(const SongServer&) = delete;

    // Holds no zero byte, so it can be passed as a plain C string. The space after \xE0 also ends
    // that hex escape.
    static constexpr const char* kNotCover = "\xFF\xD8\xFF\xE0 not really a jpeg";
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    const std::string& song() const { return song_; }
    const std::string& cover() const { return cover_; }
    // The key is the request path, such as "/cover.jpg", not the address from Url(). Asking for an
    // unseen path inserts a zero, which is why this is not const.
    int hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }
    int totalHits() {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (auto& [p, c] : hits_) n += c;
        return n;
    }

private:
    void Count(const std::string& path) {
        std::lock_guard lock(mutex_);
        ++hits_[path];
    }
    httplib::Server server_;
    std::string song_;
    std::string cover_;
    // Guards hits_. The song and cover need no lock, being written before the server thread starts
    // and not changed afterwards.
    std::mutex mutex_;
    std::map<std::string, int> hits_;
    int port_ = 0;
    std::thread thread_;
};

// Answers every connection with the start of a song and then a TCP reset (linger 0).
class ResettingServer {
public:
    ResettingServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so the kernel picks a free one; getsockname() reads it back below.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0)
            throw std::runtime_error("the resetting server cannot listen");
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ResettingServer() {
        // Serve() sees the flag once its current poll or connection ends. The socket is closed
        // after the join, so the thread does not poll a closed descriptor.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    ResettingServer(const ResettingServer&) = delete;
    ResettingServer& operator=(const ResettingServer&) = delete;
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void Serve() {
        const std::string song = storage_test::ReadAll(kSongFixture);
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 10 ms timeout brings the loop back to stop_; a bare accept() could block and
            // hold up the join.
            if (::poll(&p, 1, 10) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            char buf[2048];
            (void)::recv(c, buf, sizeof buf, 0);
            // Content-Length names the whole song while a third of it follows: a 3000-byte song
            // would send 1000 bytes.
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                               std::to_string(song.size()) + "\r\n\r\n" + song.substr(0, song.size() / 3);
            (void)::send(c, head.data(), head.size(), MSG_NOSIGNAL);
            // A reset can discard bytes the client has not read yet, so it gets a moment to take
            // them.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            linger l{1, 0};
            ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            ::close(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A fresh engine, an empty data folder, and fresh download and audio managers for each test.
class MusicTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::DataFolder::SetOverride(data_.path());
    }
    void TearDown() override {
        engine::DataFolder::ClearOverride();
        EngineTest::TearDown();
    }
    template <class T>
    T Await(engine::Task<T>& task) {
        // ASSERT_TRUE needs a function returning void, so a timeout is recorded here and Get() is
        // still called. Get() also rethrows an exception the task ended with.
        EXPECT_TRUE(StepUntil([&] { return task.done(); })) << "the task never finished";
        return task.Get();
    }
    std::vector<std::string> MusicFiles() const {
        std::vector<std::string> out;
        std::error_code ec;
        // With the error code, a missing Music folder gives an empty list instead of an exception.
        // Directory order is unspecified, hence the sort.
        for (auto& f : std::filesystem::directory_iterator(data_.path() / "Music", ec)) out.push_back(f.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    void PlaceLocalCopy(const std::string& id) const {
        std::filesystem::create_directories(data_.path() / "Music");
        // copy_file() throws if the target exists, so each id can be placed once per test.
        std::filesystem::copy_file(kSongFixture, data_.path() / "Music" / (id + ".mp3"));
    }

    storage_test::TempFolder data_;
};

}  // namespace lumo::test
