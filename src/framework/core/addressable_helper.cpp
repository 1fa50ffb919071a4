/*
 * Words the log lines of asset loads, a failed load as a warning and a throwing callback as an
 * error, and builds the description that names a batch in them.
 */
#include "framework/core/addressable_helper.h"

#include <spdlog/spdlog.h>

namespace framework::detail {

void LogLoadFailure(const std::string& what, std::exception_ptr error) {
    try {
        // An exception_ptr is read by rethrowing it, so `error` must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        spdlog::warn("load of {} failed: {}", what, e.what());
    } catch (...) {
        spdlog::warn("load of {} failed", what);
    }
}

void LogCallbackFailure(const std::string& what, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        spdlog::error("a callback of the load of {} failed: {}", what, e.what());
    } catch (...) {
        spdlog::error("a callback of the load of {} failed", what);
    }
}

std::string DescribeKeys(const std::vector<std::string>& keys, engine::MergeMode mode) {
    const char* join = mode == engine::MergeMode::Intersection ? " & " : mode == engine::MergeMode::Union ? " | " : ", ";
    std::string out = "assets of ";
    // Keys a and b under Union give: assets of "a" | "b".
    for (std::size_t i = 0; i < keys.size(); ++i) out += (i ? join : "") + ("\"" + keys[i] + "\"");
    return out;
}

}  // namespace framework::detail
