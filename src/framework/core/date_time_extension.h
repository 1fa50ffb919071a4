#pragma once

#include <chrono>
#include <cstdint>

namespace framework {

class DateTimeExtension {
public:
    // Whole seconds since 1970-01-01 00:00 UTC, fractions dropped.
    static std::int64_t ToTimeStamp(std::chrono::system_clock::time_point dateTime);
};

}  // namespace framework
