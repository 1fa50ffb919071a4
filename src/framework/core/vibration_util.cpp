/*
 * Sends short and long vibrations to one process-wide haptics backend, subject to an optional
 * on/off query. Both live in a single State, built on first use with the desktop backend and no
 * query.
 */
#include "framework/core/vibration_util.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace framework {
namespace {

struct State {
    std::shared_ptr<Haptics> backend = std::make_shared<DesktopHaptics>();
    std::function<bool()> enabled;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void VibrationUtil::Vibration(HapticTypes /*hapticTypes*/) {
    if (!enabled()) return;
    backend().Pulse(kPulseIntensity, kPulseSharpness);
}

void VibrationUtil::LongVibration(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0f)
        throw std::invalid_argument("VibrationUtil::LongVibration: the time must be zero or more seconds, not " +
                                    std::to_string(seconds));
    // The time is checked before this, so a bad value throws even while vibration is off.
    if (!enabled()) return;
    backend().Continuous(kLongIntensity, kLongSharpness, seconds);
}

void VibrationUtil::SetBackend(std::shared_ptr<Haptics> backend) {
    state().backend = backend ? std::move(backend) : std::make_shared<DesktopHaptics>();
}

Haptics& VibrationUtil::backend() { return *state().backend; }

void VibrationUtil::SetEnabledQuery(std::function<bool()> query) { state().enabled = std::move(query); }

// The query runs again on each call, so a changed answer applies from the next vibration.
bool VibrationUtil::enabled() { return !state().enabled || state().enabled(); }

}  // namespace framework
