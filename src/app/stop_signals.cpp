#include "app/stop_signals.h"

#include <signal.h>

#include <csignal>
#include <utility>

namespace lumo::app {

namespace {

volatile std::sig_atomic_t received = 0;
struct sigaction previousInt {};
struct sigaction previousTerm {};
int standing = 0;  // main thread only

extern "C" void OnStopSignal(int signal) {
    if (received != 0) {
        // Asked twice: the first did not get the game to stop, so end as the signal would have.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    received = signal;
}

}  // namespace

StopSignals::StopSignals() {
    if (standing++ > 0) return;
    received = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Not SA_RESTART: a sleep or a wait the signal interrupts comes back, and the frame notices.
    action.sa_flags = 0;
    // A signal the process was started with ignored (a background job's SIGINT) stays ignored.
    for (auto [signal, previous] : {std::pair{SIGINT, &previousInt}, std::pair{SIGTERM, &previousTerm}}) {
        ::sigaction(signal, nullptr, previous);
        if (previous->sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
    }
}

StopSignals::~StopSignals() {
    if (--standing > 0) return;
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    received = 0;
}

int StopSignals::Received() { return received; }

const char* StopSignals::ReceivedName() {
    switch (received) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "";
    }
}

}  // namespace lumo::app
