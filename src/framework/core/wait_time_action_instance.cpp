#include "framework/core/wait_time_action_instance.h"

#include <utility>

namespace framework {

void WaitTimeActionInstance::Invoke() {
    IsComplete = true;
    // Taken out first so the record is left empty even when the action throws.
    std::function<void()> action = std::move(Action);
    Action = nullptr;
    if (action) action();
}

}  // namespace framework
