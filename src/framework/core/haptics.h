#pragma once

namespace framework {

// The kinds of pulse a haptics library offers. The game passes one but every pulse feels the same.
enum class HapticTypes { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, RigidImpact, SoftImpact, None };

// What a device's haptic motor can do. Intensity and sharpness are 0..1.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void Pulse(float intensity, float sharpness) = 0;
    virtual void Continuous(float intensity, float sharpness, float seconds) = 0;
};

// A desktop has no motor: each pulse becomes a debug log line.
class DesktopHaptics final : public Haptics {
public:
    void Pulse(float intensity, float sharpness) override;
    void Continuous(float intensity, float sharpness, float seconds) override;
};

}  // namespace framework
