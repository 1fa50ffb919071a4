#pragma once

#include <ostream>

namespace lumo::app {

struct DemoOptions {
    double frameSeconds = 1.0 / 60.0;
    double maxSongSeconds = 600.0;  // a guard against a run that never ends
};

// A whole run headless: opens the game scene on the bundled demo chart, touches the play area
// through the pointer input as a player would, and reports the run's progress and results.
int RunHeadlessDemo(std::ostream& out, const DemoOptions& options = {});

}  // namespace lumo::app
