#pragma once

#include <ostream>

namespace lumo::app {

struct ProfileOptions {
    bool json = false;   // one JSON object {"userData": ..., "musicData": [...]}
    bool reset = false;  // remove every stored preference
    bool yes = false;    // confirms --reset
};

// `lumo profile`: shows the stored profile and song progress as the game would load them (through
// the game's own readers), or with --reset --yes removes them. Returns the exit code (2 for
// --reset without --yes). Reading never writes: the store is opened read-only, a missing folder or
// store is not made, and unreadable stored text or a store the game would move aside is reported
// on `err` and left in place.
int RunProfile(const ProfileOptions& options, std::ostream& out, std::ostream& err);

}  // namespace lumo::app
