#pragma once

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <httplib.h>

#include "test_support.h"

namespace lumo::test {

// A small http server on 127.0.0.1 at a free port, for the life of one test.
//   /text      200 "hello"          /missing   404 "not here"
//   /hop       302 to /text         /loop      302 to itself
//   /big       5000 bytes, sized    /stream    5000 bytes, chunked
//   /slow      answers after 2 s    /tofile    302 to a file:// address
//   /part      206, 5 of 5000 bytes /ranged    200 with Content-Range 0-4/5000
//   /whole     200 with Content-Range 0-4/5 ("hello", the whole file)
class LocalServer {
public:
    LocalServer() {
        server_.set_keep_alive_max_count(1);  // no idle connections to wait for when stopping
        server_.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server_.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server_.Get("/tofile", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "application/octet-stream");
        });
        server_.Get("/stream", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 5000) {
                    sink.done();
                    return true;
                }
                std::string chunk(500, 'y');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        // Parts of a file, answered without being asked for a range.
        server_.Get("/part", [](const httplib::Request&, httplib::Response& res) {
            res.status = 206;
            res.set_header("Content-Range", "bytes 0-4/5000");
            res.set_content("hello", "text/plain");
        });
        server_.Get("/ranged", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Range", "bytes 0-4/5000");
            res.set_content("hello", "text/plain");
        });
        server_.Get("/whole", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Range", "bytes 0-4/5");
            res.set_content("hello", "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 200 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("the test server found no free port");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the accept loop runs would be missed and leave the loop running.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    std::thread thread_;
};

// An engine and a local server; frames are stepped while real time passes for the network.
class NetTest : public EngineTest {
protected:
    LocalServer server_;
};

}  // namespace lumo::test
