#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/core/dispatch_state.h"
#include "framework/core/event_data.h"
#include "framework/core/event_id.h"

namespace framework {

// Something the center can hand an event to.
class IEventDispatch {
public:
    virtual ~IEventDispatch() = default;
    virtual void Dispatch(EventID eventId, const EventData& data) = 0;
};

// A registration record as the center sees it.
class IEventListener {
public:
    virtual ~IEventListener() = default;
    virtual std::uint32_t ListenerId() const = 0;
    virtual bool IsRegister() const = 0;
    virtual void SetIsRegister(bool value) = 0;
    // One state per handled event, in the handler's list order.
    virtual std::span<DispatchState> DispatchStateList() = 0;
    virtual void EnableEventHandle(EventID eventId) = 0;
    virtual void DisableEventHandle(EventID eventId) = 0;
    virtual void EnableAll() = 0;
    virtual void DisableAll() = 0;
    virtual void Dispose() = 0;
};

// Implemented by components that react to broadcasts.
class IHandleEvent {
public:
    virtual ~IHandleEvent() = default;
    // The events handled; each may appear once.
    virtual std::span<const EventID> EventList() const = 0;
    virtual void HandleEvent(EventID eventId, const EventData& data) = 0;
};

// Registers a handler with the center for the events it lists. Components make one at creation
// and dispose it at destruction; destroying a registered listener unregisters it as well, so the
// center never holds a dangling one.
class EventListener final : public IEventListener, public IEventDispatch {
public:
    // Throws std::invalid_argument when the handler lists an event twice.
    explicit EventListener(IHandleEvent* handle, bool registerNow = false);
    ~EventListener() override;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    std::uint32_t ListenerId() const override { return _listenerId; }
    bool IsRegister() const override { return _isRegister; }
    void SetIsRegister(bool value) override { _isRegister = value; }
    std::span<DispatchState> DispatchStateList() override { return _states; }
    std::span<const DispatchState> States() const { return _states; }
    IHandleEvent* Handler() const { return _handler; }

    void Register();
    void UnRegister();
    void EnableEventHandle(EventID eventId) override;
    void DisableEventHandle(EventID eventId) override;
    void EnableAll() override;
    void DisableAll() override;
    void Dispose() override;
    void Dispatch(EventID eventId, const EventData& data) override;

private:
    DispatchState* FindState(EventID eventId);

    static inline std::atomic<std::uint32_t> _idValue{0};

    std::uint32_t _listenerId;
    bool _isRegister = false;
    IHandleEvent* _handler;
    std::vector<DispatchState> _states;  // few entries: a linear search beats a map
};

}  // namespace framework
