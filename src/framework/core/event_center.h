#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "framework/core/commands.h"
#include "framework/core/dispatch_state.h"
#include "framework/core/event_data.h"
#include "framework/core/event_id.h"
#include "framework/core/event_listener.h"

namespace framework {

// The process-wide broadcast channel. Listeners hold one slot per event they handle; an emptied
// slot is reused by the next newcomer, so registration and removal never shift a list and a raise
// is a plain walk that allocates nothing.
//
// Made on first use; the owner of the services that is current then ends it, with every global
// command, so the next Instance() starts as a fresh process would.
class EventCenter {
public:
    static EventCenter& Instance();
    // Whether there is an instance. Never makes one.
    static bool HasInstance() { return _instance.load(std::memory_order_acquire) != nullptr; }
    void Build() {}

    // False, with nothing changed, when a listener with that id is already registered.
    bool RegisterListener(EventListener& listener);
    // False when the listener's id is not registered.
    bool UnRegisterListener(IEventListener& listener);
    void AddDispatch(DispatchState& state, IEventDispatch* dispatch);
    // Empties the state's slot and makes it the next one handed out; OccupyIndex is kept.
    void RemoveDispatch(const DispatchState& state);
    // Global commands first, then listeners in slot order. Lengths are re-read at every step, so
    // listeners may come and go (and handlers may raise again) during the walk.
    void Notice(EventID eventId, const EventData& data = {});

    // The first binding of an event is the only one.
    template <class T>
    static void BindGlobalCommand(EventID eventId) {
        auto& commands = GlobalCommand();
        if (commands.contains(eventId)) return;
        commands[eventId].push_back(std::make_unique<T>());
    }

    // Read-only views for diagnostics and tests.
    bool IsListenerRegistered(std::uint32_t listenerId) const { return _listeners.contains(listenerId); }
    // The event's slots (empty ones are null), or null when nobody ever registered for it.
    const std::vector<IEventDispatch*>* EventDispatches(EventID eventId) const;
    const std::vector<std::int32_t>* IndexPool(EventID eventId) const;
    static const std::vector<std::unique_ptr<ICommand>>* GlobalCommands(EventID eventId);

private:
    EventCenter();
    struct Dispatches {
        std::vector<IEventDispatch*> slots;
        std::vector<std::int32_t> indexPool;  // a stack: most recently emptied slot on top
    };
    using CommandMap = std::unordered_map<EventID, std::vector<std::unique_ptr<ICommand>>>;
    static CommandMap& GlobalCommand();

    static inline std::atomic<EventCenter*> _instance{nullptr};
    static inline std::mutex _lock;

    std::unordered_map<std::uint32_t, IEventListener*> _listeners;
    std::unordered_map<EventID, Dispatches> _eventDispatches;
};

}  // namespace framework
