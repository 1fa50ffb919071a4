#pragma once

#include <ostream>


struct DemoOptions {
    double frameSeconds = 1.0 / 60.0;
    double maxSongSeconds = 600.0;  // a guard against a run that never ends
};

namespace engine {
class Engine;
}

namespace lumo::app {

// What start-up does before a run, on the bundled demo chart: the profile, the game and tile
// templates, the diamond counter, the chart; then the game scene is opened and ticked once.
void OpenDemoRun(engine::Engine& engine, double frameSeconds);

// A whole run headless: opens the game scene on the bundled demo chart, touches the play area
// through the pointer input as a player would, and reports the run's progress and results.
int RunHeadlessDemo(std::ostream& out, const DemoOptions& options = {});

}  // namespace lumo::app
