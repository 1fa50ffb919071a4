#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/deferred_actions.h"
#include "framework/core/hook.h"
#include "framework/core/singleton.h"

namespace framework {

// Process-wide deferred actions for code without a component of its own or that must outlive a
// scene, plus three per-step hooks. Its node survives scene loads.
class TimerManager : public MonoSingleton<TimerManager> {
public:
    using Handle = DeferredActions::Handle;

    // Each acts on the process-wide instance, creating it when needed.
    static Handle WaitUpdateTimeToDo(float waitTime, std::function<void()> action) {
        return Instance()._actions.WaitUpdateTimeToDo(waitTime, std::move(action));
    }
    static Handle WaitUnScaleUpdateTimeToDo(float waitTime, std::function<void()> action) {
        return Instance()._actions.WaitUnScaleUpdateTimeToDo(waitTime, std::move(action));
    }
    static Handle WaitFrameToDo(std::int32_t frame, std::function<void()> action) {
        return Instance()._actions.WaitFrameToDo(frame, std::move(action));
    }
    static Handle WaitFixedUpdateTimeToDo(float waitTime, std::function<void()> action) {
        return Instance()._actions.WaitFixedUpdateTimeToDo(waitTime, std::move(action));
    }
    static Handle WaitUnScaleFixedUpdateTimeToDo(float waitTime, std::function<void()> action) {
        return Instance()._actions.WaitUnScaleFixedUpdateTimeToDo(waitTime, std::move(action));
    }

    // Raised at the end of the manager's per-frame step, at the end of its fixed step, and after
    // every component's per-frame step.
    Hook UpdateEvent;
    Hook FixedUpdateEvent;
    Hook LateUpdateEvent;

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

protected:
    void Init() override;

private:
    // The whole game's timers: a run holds one for every tile met in the last moment or so.
    static constexpr std::size_t kWaitRoom = 64;
    DeferredActions _actions{kWaitRoom};
};

}  // namespace framework
