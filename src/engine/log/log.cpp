/*
 * Turns level names into spdlog levels and sets up the process's default logger. Init gathers the
 * sinks first, builds one logger over them, makes it the default, and only then reports a log file
 * that could not be opened.
 */
#include "engine/log/log.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine::log {
namespace {

constexpr const char* kLoggerName = "lumo";

struct Name {
    std::string_view text;
    spdlog::level::level_enum level;
};
// The texts must stay lower case, because ParseLevel lowers its input before comparing: "WARN" is
// looked up as "warn".
constexpr std::array<Name, 6> kNames{{{"trace", spdlog::level::trace},
                                      {"debug", spdlog::level::debug},
                                      {"info", spdlog::level::info},
                                      {"warn", spdlog::level::warn},
                                      {"error", spdlog::level::err},
                                      {"off", spdlog::level::off}}};

}  // namespace

spdlog::level::level_enum ParseLevel(std::string_view text) {
    std::string lower(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const Name& n : kNames)
        if (n.text == lower) return n.level;
    throw std::invalid_argument("unknown log level '" + std::string(text) +
                                "' (expected trace, debug, info, warn, error or off)");
}

void Init(const LogOptions& options) {
    std::vector<spdlog::sink_ptr> sinks;
    sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    std::string fileProblem;
    if (options.filePath) {
        try {
            if (options.filePath->has_parent_path()) std::filesystem::create_directories(options.filePath->parent_path());
            // A maxFiles of 0 is raised to 1.
            sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                options.filePath->string(), options.maxFileBytes, std::max<std::size_t>(options.maxFiles, 1)));
        } catch (const std::exception& e) {
            // Only remembered here, as the logger that will report it does not exist yet.
            fileProblem = e.what();
        }
    }

    // Takes the logger of an earlier Init out of spdlog's registry, freeing the name for the new
    // one.
    spdlog::drop(kLoggerName);
    auto logger = std::make_shared<spdlog::logger>(kLoggerName, sinks.begin(), sinks.end());
    logger->set_level(options.level);
    logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] %v");
    // Keep the file useful after a crash: problems are on disk at once.
    logger->flush_on(spdlog::level::warn);
    spdlog::set_default_logger(logger);

    if (!fileProblem.empty())
        logger->warn("cannot write the log file '{}', logging to the console only: {}", options.filePath->string(),
                     fileProblem);
}

}  // namespace engine::log
