#pragma once

#include <string_view>

namespace lumo {

// Starts loading a run of one song: stops the preview, makes the song the next run's and shows
// the run's loading screen ("GameLoadPanel", TopLower, Frequent), which loads the game resources
// and keeps itself as the global state's GameLoadPanel.
void StartGame(std::string_view musicId);

}  // namespace lumo
