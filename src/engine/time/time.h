#pragma once

#include <cstdint>

namespace engine {

// The clocks of the running engine. Fixed steps happen 50 times per second of real (unscaled)
// time; the scaled length of a step is 0.02 s times the time scale, so a time scale of 0 stops
// scaled clocks while unscaled fixed-step work keeps running.
class Time {
public:
    static constexpr float kFixedStep = 0.02f;

    // Inside a fixed step this is the scaled fixed step length, as engines do.
    static float deltaTime() { return s_.inFixed ? fixedDeltaTime() : s_.delta; }
    static float unscaledDeltaTime() { return s_.inFixed ? kFixedStep : s_.unscaledDelta; }
    static float fixedDeltaTime() { return kFixedStep * s_.timeScale; }
    static float fixedUnscaledDeltaTime() { return kFixedStep; }
    static float timeScale() { return s_.timeScale; }
    static void SetTimeScale(float scale) { s_.timeScale = scale < 0.0f ? 0.0f : scale; }
    static double time() { return s_.time; }
    static double unscaledTime() { return s_.unscaledTime; }
    static double realtimeSinceStartup();
    static std::int64_t frameCount() { return s_.frameCount; }
    // Fixed steps begun since the engine started, the one running included.
    static std::int64_t fixedStepCount() { return s_.fixedStepCount; }
    static bool inFixedTimeStep() { return s_.inFixed; }

private:
    friend class Engine;
    struct State {
        float delta = 0.0f;
        float unscaledDelta = 0.0f;
        float timeScale = 1.0f;
        double time = 0.0;
        double unscaledTime = 0.0;
        double virtualRealtime = 0.0;
        bool realClock = false;
        double realStart = 0.0;
        std::int64_t frameCount = 0;
        std::int64_t fixedStepCount = 0;
        bool inFixed = false;
    };
    static State s_;
};

}  // namespace engine
