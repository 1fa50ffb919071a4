#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace lumo::app {

// Options every front end accepts.
struct AppOptions {
    std::optional<std::string> contentUrl;  // content server base address; must end in "/"
    std::optional<std::string> dataDir;     // persistent data folder override
    std::optional<std::uint64_t> seed;      // random seed; time-seeded when absent
    std::optional<std::string> language;    // interface language code; the stored or the system's when absent
    std::string logLevel = "info";
};

// Parses the command line and runs the chosen front end; returns the process exit code
// (0 success, 2 bad input, 1 anything else).
int Main(int argc, char** argv);
// The same, writing to the given streams in place of stdout and stderr.
int Main(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace lumo::app
