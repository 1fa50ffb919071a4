#pragma once

#include <cstdint>

#include "framework/core/event_id.h"

namespace framework {

// One listener's registration for one event.
struct DispatchState {
    explicit DispatchState(framework::EventID id) : EventId(id) {}

    void Enable() { IsEnable = true; }
    void Disable() { IsEnable = false; }
    void BindSuccess(std::int32_t index) { OccupyIndex = index; }

    framework::EventID EventId;
    std::int32_t OccupyIndex = -1;  // slot in the event's dispatch list; -1 until first bound
    bool IsEnable = true;
};

}  // namespace framework
