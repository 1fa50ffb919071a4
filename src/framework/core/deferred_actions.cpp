/*
 * Runs actions after a wait measured in scaled time, unscaled time or frames. Schedule either
 * invokes an action at once or puts its record in the queue of its kind. FrameStep and FixedStep
 * each drain their own queues into the lists, advance every listed record, fire those that are
 * ready and finally remove the completed ones. An action may destroy the scheduler, so a StepGuard
 * on the stack carries that news back, and every step method must stop without touching a member
 * once it is raised.
 */
#include "framework/core/deferred_actions.h"

#include <exception>
#include <initializer_list>
#include <utility>

#include <spdlog/spdlog.h>

#include "framework/core/recycling_allocator.h"

namespace framework {

namespace {
// Marks the running step as abandoned when its scheduler goes away inside an action, and passes
// that on to any step it is nested in.
class StepGuard {
public:
    // Points the scheduler's _destroyed at this guard and remembers the previous target, which is
    // null unless this step is nested in another.
    explicit StepGuard(bool*& slot) : _slot(slot), _outer(std::exchange(slot, &destroyed)) {}
    ~StepGuard() {
        // Once the scheduler is gone, _slot refers to freed memory, so only the outer guard on the
        // stack is written. Otherwise the outer step's pointer is put back.
        if (destroyed) {
            if (_outer) *_outer = true;
        } else {
            _slot = _outer;
        }
    }
    StepGuard(const StepGuard&) = delete;
    StepGuard& operator=(const StepGuard&) = delete;
    bool destroyed = false;

private:
    bool*& _slot;
    bool* _outer;
};
}  // namespace

DeferredActions::DeferredActions(std::size_t firstCapacity) {
    // Reserved now rather than at first use, which can fall in the middle of a run.
    for (List* list : {&_updateActionInstances, &_unScaleUpdateActionInstances, &_frameActionInstance,
                       &_fixedActionInstances, &_unScaleFixedActionInstances, &_queueUpdate, &_queueUnScaleUpdate,
                       &_queueFrame, &_queueFixedUpdate, &_queueUnScaleFixUpdate})
        list->reserve(firstCapacity);
}

DeferredActions::~DeferredActions() {
    // Null means no step is running. In nested steps this raises the innermost flag, and the
    // guards pass it outwards as they unwind.
    if (_destroyed) *_destroyed = true;
}

DeferredActions::Handle DeferredActions::Schedule(WaitType type, float waitTime, std::int32_t frame,
                                                  std::function<void()> action) {
    // Timers re-arm every few steps; their records are recycled rather than taken from the heap.
    auto record = std::allocate_shared<WaitTimeActionInstance>(RecyclingAllocator<WaitTimeActionInstance>{}, type,
                                                               waitTime, frame, std::move(action));
    // Frame waits are judged by frame alone: WaitFrameToDo passes a waitTime of 0, which would
    // otherwise make every one of them due at once.
    const bool due = type == WaitType::Frame ? frame <= 0 : waitTime <= 0.0f;
    if (due) {
        // Invoked directly instead of through Fire, so nothing here catches an exception, and the
        // record never enters a queue.
        record->Invoke();
        return record;
    }
    switch (type) {
        case WaitType::Update: Push(_queueUpdate, record); break;
        case WaitType::UnScaleUpdate: Push(_queueUnScaleUpdate, record); break;
        case WaitType::Frame: Push(_queueFrame, record); break;
        case WaitType::FixedUpdate: Push(_queueFixedUpdate, record); break;
        case WaitType::UnScaleFixedUpdate: Push(_queueUnScaleFixUpdate, record); break;
    }
    return record;
}

void DeferredActions::Push(List& list, Handle record) {
    list.push_back(std::move(record));
}

DeferredActions::Handle DeferredActions::WaitUpdateTimeToDo(float waitTime, std::function<void()> action) {
    return Schedule(WaitType::Update, waitTime, 0, std::move(action));
}
DeferredActions::Handle DeferredActions::WaitUnScaleUpdateTimeToDo(float waitTime, std::function<void()> action) {
    return Schedule(WaitType::UnScaleUpdate, waitTime, 0, std::move(action));
}
DeferredActions::Handle DeferredActions::WaitFrameToDo(std::int32_t frame, std::function<void()> action) {
    return Schedule(WaitType::Frame, 0.0f, frame, std::move(action));
}
DeferredActions::Handle DeferredActions::WaitFixedUpdateTimeToDo(float waitTime, std::function<void()> action) {
    return Schedule(WaitType::FixedUpdate, waitTime, 0, std::move(action));
}
DeferredActions::Handle DeferredActions::WaitUnScaleFixedUpdateTimeToDo(float waitTime,
                                                                        std::function<void()> action) {
    return Schedule(WaitType::UnScaleFixedUpdate, waitTime, 0, std::move(action));
}

// Appends in queue order, so records of one kind are walked in the order they were scheduled.
// clear drops the moved-from handles but keeps the queue's capacity.
void DeferredActions::Drain(List& queue, List& list) {
    if (queue.empty()) return;
    for (auto& record : queue) Push(list, std::move(record));
    queue.clear();
}

// Catches everything the action throws, so one failure cannot keep later records from advancing or
// the step from reaching its clean-up.
bool DeferredActions::Fire(WaitTimeActionInstance& record, const bool& destroyed) {
    try {
        record.Invoke();
    } catch (const std::exception& e) {
        spdlog::error("deferred action failed: {}", e.what());
    } catch (...) {
        spdlog::error("deferred action failed with a non-standard exception");
    }
    // destroyed is a reference to the guard's flag, so this reads its value after the action has
    // run.
    return !destroyed;
}

bool DeferredActions::AdvanceTime(List& list, float amount, const bool& destroyed) {
    // The length is re-read at every index: a nested step may have changed the list.
    for (std::size_t i = 0; i < list.size(); ++i) {
        WaitTimeActionInstance& record = *list[i];
        record.AddWaitTime(amount);
        if (record.CanInvoke() && !Fire(record, destroyed)) return false;
    }
    return true;
}

// Works like AdvanceTime, but counts one frame per step whatever the step's duration.
bool DeferredActions::AdvanceFrames(List& list, const bool& destroyed) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        WaitTimeActionInstance& record = *list[i];
        record.AddFrame(1);
        if (record.CanInvoke() && !Fire(record, destroyed)) return false;
    }
    return true;
}

void DeferredActions::RemoveCompleted(List& list) {
    // From the end, so erasing by index never skips a record.
    for (std::size_t i = list.size(); i-- > 0;)
        if (list[i]->IsComplete) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

void DeferredActions::FrameStep(float dt, float udt) {
    // Must come before the first action can run, since the destructor can only report through this
    // guard.
    StepGuard guard(_destroyed);
    // Draining before advancing lets a wait scheduled ahead of this step receive this step's time,
    // while one scheduled by an action below stays queued.
    Drain(_queueUpdate, _updateActionInstances);
    Drain(_queueUnScaleUpdate, _unScaleUpdateActionInstances);
    Drain(_queueFrame, _frameActionInstance);
    // On false the lists no longer exist, so the method returns at once, skipping the removals as
    // well.
    if (!AdvanceTime(_updateActionInstances, dt, guard.destroyed)) return;
    if (!AdvanceTime(_unScaleUpdateActionInstances, udt, guard.destroyed)) return;
    if (!AdvanceFrames(_frameActionInstance, guard.destroyed)) return;
    // Removal waits until all three lists have been walked, so this step erases nothing while its
    // own actions are running.
    RemoveCompleted(_updateActionInstances);
    RemoveCompleted(_unScaleUpdateActionInstances);
    RemoveCompleted(_frameActionInstance);
}

// Touches only the two fixed kinds, so fixed waits do not move during FrameStep, nor frame waits
// here.
void DeferredActions::FixedStep(float fixedDt, float unscaledFixedDt) {
    StepGuard guard(_destroyed);
    Drain(_queueFixedUpdate, _fixedActionInstances);
    Drain(_queueUnScaleFixUpdate, _unScaleFixedActionInstances);
    if (!AdvanceTime(_fixedActionInstances, fixedDt, guard.destroyed)) return;
    if (!AdvanceTime(_unScaleFixedActionInstances, unscaledFixedDt, guard.destroyed)) return;
    RemoveCompleted(_fixedActionInstances);
    RemoveCompleted(_unScaleFixedActionInstances);
}

// Called from inside an action, this still includes records that fired earlier in the same step,
// as they are removed only at its end.
std::size_t DeferredActions::PendingCount() const {
    return _updateActionInstances.size() + _unScaleUpdateActionInstances.size() + _frameActionInstance.size() +
           _fixedActionInstances.size() + _unScaleFixedActionInstances.size() + _queueUpdate.size() +
           _queueUnScaleUpdate.size() + _queueFrame.size() + _queueFixedUpdate.size() +
           _queueUnScaleFixUpdate.size();
}

}  // namespace framework
