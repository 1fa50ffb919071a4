/*
 * Holds the engine's shared clock state and reads real time from the steady clock or
 * virtualRealtime.
 */
#include "engine/time/time.h"

#include <chrono>

namespace engine {

Time::State Time::s_;

double Time::realtimeSinceStartup() {
    if (!s_.realClock) return s_.virtualRealtime;
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count() - s_.realStart;
}

}  // namespace engine
