/*
 * Logs each line at info level through spdlog, passed as an argument so that braces in it stay
 * plain text.
 */
#include "framework/core/console_util.h"

#include <spdlog/spdlog.h>

namespace framework {

void ConsoleUtil::WriteLine(const std::string& line) { spdlog::info("{}", line); }

}  // namespace framework
