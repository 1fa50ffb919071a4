#pragma once

#include <cstdint>
#include <functional>

namespace framework {

// The clock a wait is measured against.
enum class WaitType : std::int32_t {
    Update = 0,              // scaled frame time
    UnScaleUpdate = 1,       // real frame time
    FixedUpdate = 2,         // scaled fixed step length
    UnScaleFixedUpdate = 3,  // unscaled fixed step length
    Frame = 4,               // frames counted
};

// One pending deferred action, shared between its scheduler and whoever keeps the handle.
class WaitTimeActionInstance {
public:
    WaitTimeActionInstance(framework::WaitType type, float waitTime, std::int32_t waitFrame,
                           std::function<void()> action)
        : Action(std::move(action)), WaitTime(waitTime), WaitFrame(waitFrame), WaitType(type) {}

    // Marks the record complete before running, so an action runs at most once even if it throws.
    void Invoke();
    // Cancels the action; the wait still counts down and completes without running anything.
    void ClearAction() {
        IsClear = true;
        Action = nullptr;
    }
    void AddWaitTime(float time) { CurWaitTIme += time; }
    void AddFrame(std::int32_t frame) { CurFrame += frame; }
    bool CanInvoke() const {
        if (IsComplete) return false;
        return WaitType == framework::WaitType::Frame ? CurFrame >= WaitFrame : CurWaitTIme >= WaitTime;
    }

    std::function<void()> Action;
    float WaitTime = 0.0f;
    std::int32_t WaitFrame = 0;
    framework::WaitType WaitType = framework::WaitType::Update;
    float CurWaitTIme = 0.0f;
    std::int32_t CurFrame = 0;
    bool IsComplete = false;
    bool IsClear = false;
};

}  // namespace framework
