#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace lumo::app {

class ContentServer;

struct ServeOptions {
    std::string root = "content";
    int port = 8080;  // 0 picks a free port
    std::string bind = "127.0.0.1";
};

// `lumo serve`: serves the content tree until SIGINT or SIGTERM reaches the calling thread, then
// stops cleanly. Prints the address (with the port actually bound) and a line per request to
// `out`. `started`, when given, is called once the server answers. Returns the exit code.
int RunServe(const ServeOptions& options, std::ostream& out,
             const std::function<void(const ContentServer&)>& started = {});

}  // namespace lumo::app
