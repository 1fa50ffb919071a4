#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/wait_time_action_instance.h"

namespace framework {

// The scheduler behind ExpandBehaviour and TimerManager: five wait lists, each fed by its own
// intake queue that is drained at the start of the step of its kind, so waits scheduled from inside
// a running action never disturb the list being walked and start counting in the next step.
// Every list and queue gets room for a few waits when the scheduler is made (pooled objects are
// made at set-up), and keeps its capacity as waits come and go: a step allocates nothing.
class DeferredActions {
public:
    using Handle = std::shared_ptr<WaitTimeActionInstance>;

    // Room for `firstCapacity` waits in every list and queue from the start.
    explicit DeferredActions(std::size_t firstCapacity = kFirstCapacity);
    ~DeferredActions();
    DeferredActions(const DeferredActions&) = delete;
    DeferredActions& operator=(const DeferredActions&) = delete;

    // A threshold <= 0 runs the action inside the call and returns the record complete; an
    // exception from it then reaches the caller.
    Handle WaitUpdateTimeToDo(float waitTime, std::function<void()> action);
    Handle WaitUnScaleUpdateTimeToDo(float waitTime, std::function<void()> action);
    Handle WaitFrameToDo(std::int32_t frame, std::function<void()> action);
    Handle WaitFixedUpdateTimeToDo(float waitTime, std::function<void()> action);
    Handle WaitUnScaleFixedUpdateTimeToDo(float waitTime, std::function<void()> action);

    // Per-frame step: Update waits by dt, UnScaleUpdate by udt, Frame waits by one frame.
    // An action that throws is logged and the step carries on with the next one.
    void FrameStep(float dt, float udt);
    // Fixed step: FixedUpdate waits by the scaled step length, UnScaleFixedUpdate by the unscaled.
    void FixedStep(float fixedDt, float unscaledFixedDt);

    // Waits listed or queued, not yet removed.
    std::size_t PendingCount() const;

    static constexpr std::size_t kFirstCapacity = 8;

private:
    using List = std::vector<Handle>;
    Handle Schedule(WaitType type, float waitTime, std::int32_t frame, std::function<void()> action);
    static void Push(List& list, Handle record);
    static void Drain(List& queue, List& list);
    // Returns false when this scheduler was destroyed by one of the actions.
    static bool AdvanceTime(List& list, float amount, const bool& destroyed);
    static bool AdvanceFrames(List& list, const bool& destroyed);
    static bool Fire(WaitTimeActionInstance& record, const bool& destroyed);
    static void RemoveCompleted(List& list);

    List _updateActionInstances;
    List _unScaleUpdateActionInstances;
    List _frameActionInstance;
    List _fixedActionInstances;
    List _unScaleFixedActionInstances;
    List _queueUpdate;
    List _queueUnScaleUpdate;
    List _queueFrame;
    List _queueFixedUpdate;
    List _queueUnScaleFixUpdate;
    // Set while a step runs; the destructor raises it so the step stops touching freed lists.
    bool* _destroyed = nullptr;
};

}  // namespace framework
