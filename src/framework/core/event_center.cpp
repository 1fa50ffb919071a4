/*
 * Delivers an event first to the global commands bound to it, then to the registered listeners.
 * Registration gives each of a listener's DispatchStates a slot in its event's list and stores the
 * slot index in the state; unregistering uses that index to empty the slot and offer it for reuse.
 * The center is created on first use, binds the global commands in its constructor, and hands its
 * teardown to engine::Services. The commands live in a static map outside the instance, so
 * teardown clears them separately.
 */
#include "framework/core/event_center.h"

#include "engine/scene/services.h"

namespace framework {

void EventBinder::BindGlobalCommand() { EventCenter::BindGlobalCommand<SimpleCommand>(EventID::SimpleCmd); }

EventCenter& EventCenter::Instance() {
    // The fast path takes no lock: the acquire load pairs with the release store below, so a
    // thread that sees the pointer also sees the finished object.
    if (EventCenter* c = _instance.load(std::memory_order_acquire)) return *c;
    std::lock_guard lock(_lock);
    // Another thread may have created the center while this one waited for the lock.
    if (!_instance.load(std::memory_order_relaxed)) {
        _instance.store(new EventCenter(), std::memory_order_release);
        engine::Services::Adopt(typeid(EventCenter), "EventCenter", [] {
            EventCenter* gone = nullptr;
            {
                std::lock_guard l(_lock);
                gone = _instance.exchange(nullptr);
                // A later Instance call builds a new center whose constructor binds the commands
                // again, so the map must start empty.
                GlobalCommand().clear();
            }
            // Deleted after the lock is released, so the destructor does not run with _lock held.
            delete gone;
        });
    }
    return *_instance.load(std::memory_order_acquire);
}

EventCenter::EventCenter() { EventBinder::BindGlobalCommand(); }

EventCenter::CommandMap& EventCenter::GlobalCommand() {
    static CommandMap commands;
    return commands;
}

bool EventCenter::RegisterListener(EventListener& listener) {
    // An id already present is refused before any slot is taken. The center stores raw pointers,
    // so a listener must be unregistered before it is destroyed.
    if (!_listeners.emplace(listener.ListenerId(), &listener).second) return false;
    for (DispatchState& state : listener.DispatchStateList()) AddDispatch(state, &listener);
    return true;
}

bool EventCenter::UnRegisterListener(IEventListener& listener) {
    // A removed state keeps its old index, which may since have gone to another listener. This
    // check stops a repeated call from emptying that slot.
    if (_listeners.erase(listener.ListenerId()) == 0) return false;
    for (const DispatchState& state : listener.DispatchStateList()) RemoveDispatch(state);
    return true;
}

void EventCenter::AddDispatch(DispatchState& state, IEventDispatch* dispatch) {
    Dispatches& d = _eventDispatches[state.EventId];
    std::int32_t index;
    if (d.indexPool.empty()) {
        index = static_cast<std::int32_t>(d.slots.size());
        d.slots.push_back(dispatch);
    } else {
        // Reuses the most recently freed slot: with slots 0 to 2 and 1 freed, the next listener
        // gets 1, not 3. Dispatch order is therefore slot order, not registration order.
        index = d.indexPool.back();
        d.indexPool.pop_back();
        d.slots[static_cast<std::size_t>(index)] = dispatch;
    }
    state.BindSuccess(index);
}

void EventCenter::RemoveDispatch(const DispatchState& state) {
    auto it = _eventDispatches.find(state.EventId);
    if (it == _eventDispatches.end()) return;
    Dispatches& d = it->second;
    const std::int32_t index = state.OccupyIndex;
    // An index pushed twice would later hand one slot to two listeners.
    if (index < 0 || static_cast<std::size_t>(index) >= d.slots.size() || !d.slots[static_cast<std::size_t>(index)])
        return;
    // The slot is emptied, not erased, because erasing would shift the indexes held by other
    // states.
    d.slots[static_cast<std::size_t>(index)] = nullptr;
    d.indexPool.push_back(index);
}

void EventCenter::Notice(EventID eventId, const EventData& data) {
    auto& commandMap = GlobalCommand();
    if (auto it = commandMap.find(eventId); it != commandMap.end()) {
        auto& commands = it->second;
        for (std::size_t i = 0; i < commands.size(); ++i)
            if (ICommand* c = commands[i].get()) c->Execute(data);
    }
    if (auto it = _eventDispatches.find(eventId); it != _eventDispatches.end()) {
        auto& slots = it->second.slots;
        // Indexing with a fresh size tolerates a handler that grows the list by registering. A
        // listener appended this way also receives the current event, while freed slots are null
        // and skipped.
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (IEventDispatch* d = slots[i]) d->Dispatch(eventId, data);
    }
}

// Null means no listener was ever added for the event. After all have left, the list remains and
// holds null slots.
const std::vector<IEventDispatch*>* EventCenter::EventDispatches(EventID eventId) const {
    auto it = _eventDispatches.find(eventId);
    return it == _eventDispatches.end() ? nullptr : &it->second.slots;
}

const std::vector<std::int32_t>* EventCenter::IndexPool(EventID eventId) const {
    auto it = _eventDispatches.find(eventId);
    return it == _eventDispatches.end() ? nullptr : &it->second.indexPool;
}

// Reads the static map directly, without creating a center, so before the first Instance call it
// may find nothing bound.
const std::vector<std::unique_ptr<ICommand>>* EventCenter::GlobalCommands(EventID eventId) {
    auto& commands = GlobalCommand();
    auto it = commands.find(eventId);
    return it == commands.end() ? nullptr : &it->second;
}

}  // namespace framework
