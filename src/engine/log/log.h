#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include <spdlog/common.h>

namespace engine::log {

struct LogOptions {
    spdlog::level::level_enum level = spdlog::level::info;
    // A rolling log file (its folder is made when missing); console only when absent.
    std::optional<std::filesystem::path> filePath = std::nullopt;
    std::size_t maxFileBytes = 5 * 1024 * 1024;
    std::size_t maxFiles = 3;
};

// Reads a --log-level text: trace, debug, info, warn, error or off (any letter case).
// Anything else throws std::invalid_argument naming the text and the accepted names.
spdlog::level::level_enum ParseLevel(std::string_view text);

// Makes the process's default logger: the console on stderr (stdout stays free for --json output)
// and, when asked, the rolling file. A file that cannot be opened is reported on the console and
// the game keeps logging there. Safe to call again; the new setup replaces the old.
void Init(const LogOptions& options = {});

}  // namespace engine::log
