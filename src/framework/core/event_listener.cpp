/*
 * Connects one handler to the event center. Construction turns the handler's event list into one
 * state per event, registration hands the listener to the center, and a raise comes back through
 * Dispatch, which passes it on only while that event's state is enabled and a handler is set.
 * Enabling and disabling touch the states alone and ask nothing of the center.
 */
#include "framework/core/event_listener.h"

#include <stdexcept>
#include <string>

#include "framework/core/event_center.h"

namespace framework {

namespace {
std::string DescribeEvent(EventID id) {
    std::string_view name = EventIdName(id);
    return name.empty() ? "event " + std::to_string(static_cast<std::int32_t>(id)) : std::string(name);
}
}  // namespace

// The counter is raised before it is read, so the first listener gets id 1.
EventListener::EventListener(IHandleEvent* handle, bool registerNow)
    : _listenerId(++_idValue), _handler(handle) {
    if (handle) {
        auto list = handle->EventList();
        _states.reserve(list.size());
        for (EventID id : list) {
            // FindState stops at the first match, so a second state for the same event could never
            // be switched on or off.
            if (FindState(id))
                throw std::invalid_argument("event listener: the handler lists " + DescribeEvent(id) + " twice");
            _states.emplace_back(id);
        }
    }
    if (registerNow) Register();
}

EventListener::~EventListener() {
    if (_isRegister) UnRegister();
}

void EventListener::Register() {
    if (_isRegister) return;
    if (EventCenter::Instance().RegisterListener(*this)) _isRegister = true;
}

void EventListener::UnRegister() {
    if (!_isRegister) return;
    // The center it registered with has ended: there is nothing left to leave.
    if (!EventCenter::HasInstance()) {
        _isRegister = false;
        return;
    }
    if (EventCenter::Instance().UnRegisterListener(*this)) _isRegister = false;
}

DispatchState* EventListener::FindState(EventID eventId) {
    for (auto& s : _states)
        if (s.EventId == eventId) return &s;
    return nullptr;
}

void EventListener::EnableEventHandle(EventID eventId) {
    if (auto* s = FindState(eventId)) s->Enable();
}

void EventListener::DisableEventHandle(EventID eventId) {
    if (auto* s = FindState(eventId)) s->Disable();
}

void EventListener::EnableAll() {
    for (auto& s : _states) s.Enable();
}

void EventListener::DisableAll() {
    for (auto& s : _states) s.Disable();
}

// Nothing sets the handler again, so a disposed listener drops whatever Dispatch receives, even if
// it is registered once more.
void EventListener::Dispose() {
    UnRegister();
    _handler = nullptr;
}

void EventListener::Dispatch(EventID eventId, const EventData& data) {
    const DispatchState* s = FindState(eventId);
    if (!s || !s->IsEnable || !_handler) return;
    _handler->HandleEvent(eventId, data);
}

}  // namespace framework
