#pragma once

#include "engine/async/task.h"

namespace framework {

// The framework's own launch: the event center, the language manager and the interface manager,
// logged in order. The game's start-up does not use it (its screens live on its own canvas); it is
// kept, and tested, as the framework offers it.
class CorvaneFramework {
public:
    // Finishes at once when it has run before in this process's set of services.
    static engine::Task<void> Launch();
    static bool Launched();
};

}  // namespace framework
