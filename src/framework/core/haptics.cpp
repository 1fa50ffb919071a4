/*
 * Writes the values of each haptic request to the debug log and returns at once, without waiting
 * out the seconds.
 */
#include "framework/core/haptics.h"

#include <spdlog/spdlog.h>

namespace framework {

void DesktopHaptics::Pulse(float intensity, float sharpness) {
    spdlog::debug("haptic pulse: intensity {} sharpness {}", intensity, sharpness);
}

void DesktopHaptics::Continuous(float intensity, float sharpness, float seconds) {
    spdlog::debug("haptic continuous: intensity {} sharpness {} for {} s", intensity, sharpness, seconds);
}

}  // namespace framework
