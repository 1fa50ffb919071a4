#pragma once

namespace lumo::app {

// SIGINT and SIGTERM end the game the way closing its window does: the run stops at its next
// frame and the command returns through its normal path, so what the game stores is written and
// its files and devices are closed. A second signal while the first is still being acted on ends
// the process at once (a game stuck somewhere can still be killed).
//
// While one stands, the process's handlers for both are its own (a signal the process was started
// with ignored stays ignored); the ones before are put back when it ends.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The stop signal received while one stands (SIGINT or SIGTERM), or 0.
    static int Received();
    // "SIGINT", "SIGTERM" or "" for Received().
    static const char* ReceivedName();
};

}  // namespace lumo::app
