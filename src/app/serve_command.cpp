#include "app/serve_command.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "app/content_server.h"

namespace lumo::app {

namespace {

// Blocks SIGINT and SIGTERM in the calling thread (and the threads it starts) for its lifetime, so
// that they wait for sigwait instead of killing the process mid-response.
class BlockedStopSignals {
public:
    BlockedStopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        if (int e = pthread_sigmask(SIG_BLOCK, &set_, &previous_); e != 0)
            throw std::system_error(e, std::generic_category(), "blocking the stop signals");
    }
    ~BlockedStopSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    BlockedStopSignals(const BlockedStopSignals&) = delete;
    BlockedStopSignals& operator=(const BlockedStopSignals&) = delete;

    int Wait() const {
        int signal = 0;
        while (true) {
            const int e = sigwait(&set_, &signal);
            if (e == 0) return signal;
            if (e != EINTR) throw std::system_error(e, std::generic_category(), "waiting for a stop signal");
        }
    }

private:
    sigset_t set_{};
    sigset_t previous_{};
};

}  // namespace

int RunServe(const ServeOptions& options, std::ostream& out,
             const std::function<void(const ContentServer&)>& started) {
    std::mutex outLock;
    auto print = [&](const std::string& line) {
        std::lock_guard lock(outLock);
        out << line << "\n" << std::flush;
    };
    const BlockedStopSignals signals;  // before the server's threads exist, so they inherit it
    ContentServer server(options.root, print);
    const int port = server.Start(options.bind, options.port);
    print(fmt::format("lumo: serving {} at {} (port {}); Ctrl-C stops", server.root().string(), server.BaseUrl(), port));
    if (started) started(server);
    const int signal = signals.Wait();
    print(fmt::format("lumo: {} received, stopping", signal == SIGINT ? "SIGINT" : "SIGTERM"));
    server.Stop();
    print("lumo: stopped");
    return 0;
}

}  // namespace lumo::app
