#pragma once

#include <functional>
#include <memory>

#include "framework/core/haptics.h"

namespace framework {

// The game's haptic pulses. Nothing reaches the backend while the vibration query says off.
class VibrationUtil {
public:
    static constexpr float kPulseIntensity = 0.2f;
    static constexpr float kPulseSharpness = 0.2f;
    static constexpr float kLongIntensity = 0.6f;
    static constexpr float kLongSharpness = 0.6f;

    // One short pulse; the kind is accepted for callers but does not change the feel.
    static void Vibration(HapticTypes hapticTypes = HapticTypes::LightImpact);
    // A continuous buzz of `seconds`; a negative or non-finite time throws std::invalid_argument.
    static void LongVibration(float seconds);

    // The device's haptics; null puts the desktop one back.
    static void SetBackend(std::shared_ptr<Haptics> backend);
    static Haptics& backend();
    // Whether the player allows vibration; null means always on.
    static void SetEnabledQuery(std::function<bool()> query);
    static bool enabled();
};

}  // namespace framework
