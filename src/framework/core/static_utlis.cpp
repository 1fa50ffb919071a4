#include "framework/core/static_utlis.h"

#include "engine/math/math.h"

namespace framework {

float StaticUtlis::AngleTo180(float angle) { return engine::math::AngleTo180(angle); }

std::int64_t StaticUtlis::TimeStampNow() { return DateTimeToTimeStamp(std::chrono::system_clock::now()); }

std::int64_t StaticUtlis::DateTimeToTimeStamp(std::chrono::system_clock::time_point dateTime) {
    // The system clock counts from the Unix epoch in UTC, so no zone conversion is left to do.
    return std::chrono::duration_cast<std::chrono::seconds>(dateTime.time_since_epoch()).count();
}

}  // namespace framework
