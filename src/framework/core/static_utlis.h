#pragma once

#include <chrono>
#include <cstdint>

namespace framework {

class StaticUtlis {
public:
    // Degrees folded into -180..180 (the remainder keeps the sign of `angle`).
    static float AngleTo180(float angle);
    // Whole seconds since 1970-01-01 00:00 UTC, fractions dropped.
    static std::int64_t TimeStampNow();
    static std::int64_t DateTimeToTimeStamp(std::chrono::system_clock::time_point dateTime);
};

}  // namespace framework
