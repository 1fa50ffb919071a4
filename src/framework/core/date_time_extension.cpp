/*
 * Forwards to StaticUtlis, so both entry points give the same timestamp.
 */
#include "framework/core/date_time_extension.h"

#include "framework/core/static_utlis.h"

namespace framework {

std::int64_t DateTimeExtension::ToTimeStamp(std::chrono::system_clock::time_point dateTime) {
    return StaticUtlis::DateTimeToTimeStamp(dateTime);
}

}  // namespace framework
