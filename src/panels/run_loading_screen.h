#pragma once

namespace lumo {

// The run's loading screen as starting a run knows it (the game's is GameLoadPanel, shown by name
// through the panel manager).
class RunLoadingScreen {
public:
    // Marks the run as under way, resets the bar and starts loading the run's resources.
    virtual void Show() = 0;

protected:
    ~RunLoadingScreen() = default;
};

}  // namespace lumo
