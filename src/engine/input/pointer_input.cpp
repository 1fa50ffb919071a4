/*
 * Collects input events under a lock and replays them into the interface event system when the
 * engine runs its input pass. Queueing touches only the locked queue; Run moves the batch to a
 * second vector and delivers it in order.
 */
#include "engine/input/pointer_input.h"

#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/scene/services.h"

namespace engine::input {

namespace {
ServiceSlot<PointerInput> g_instance("PointerInput");
}  // namespace

PointerInput& PointerInput::Instance() {
    return g_instance.Get([] { return new PointerInput(); });
}

bool PointerInput::HasInstance() { return g_instance.has(); }

PointerInput::~PointerInput() {
    // Unhooks only itself, so a pass installed since then stays in place.
    if (Engine::HasInstance() && Engine::Instance().inputPass() == this) Engine::Instance().SetInputPass(nullptr);
}

void PointerInput::Install(Engine& engine) {
    Clear();
    engine.SetInputPass(this);
}

void PointerInput::Queue(const PointerEvent& event) {
    std::lock_guard lock(mutex_);
    queue_.push_back(event);
}

std::size_t PointerInput::pendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void PointerInput::Clear() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

void PointerInput::Run() {
    {
        std::lock_guard lock(mutex_);
        // The lock covers just the swap. Handlers may therefore queue more without deadlocking on
        // the mutex, and their events land in queue_ for the next run.
        running_.swap(queue_);
    }
    auto& events = ui::EventSystem::Instance();
    for (const auto& e : running_) {
        switch (e.kind) {
        case PointerEventKind::Press: events.PointerDown(e.pointerId, e.position); break;
        case PointerEventKind::Move: events.PointerMove(e.pointerId, e.position); break;
        case PointerEventKind::Release: events.PointerUp(e.pointerId, e.position); break;
        case PointerEventKind::Scroll: events.PointerScroll(e.pointerId, e.position, e.scroll); break;
        case PointerEventKind::Text: events.TypeText(e.text); break;
        case PointerEventKind::EditKey: events.PressEditKey(static_cast<ui::EditKey>(e.editKey)); break;
        }
    }
    // Leaves the vector empty for the next swap but keeps its capacity.
    running_.clear();
}

}  // namespace engine::input
