#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace lumo::app {

struct PlayOptions {
    std::optional<std::string> song;  // a catalogue song straight into a run; without it the game starts as a player launches it
    std::optional<std::string> audio;  // an audio file straight into a run, with a chart made from it
    std::string style = "normal";      // of that chart
    std::optional<std::string> script;  // a UI script driving the game from its first frame
    std::optional<std::string> bot;   // "perfect" or "lazy"; without one the mouse steers
    std::optional<std::string> screenshot;  // PNG path
    double screenshotAt = 3.0;              // song seconds; with screenshotPanel, real seconds after it opens
    // The screenshot shows this screen (a panel name, "RevivalPanel", "SettlementPanel"):
    // taken screenshotAt seconds after it opened; revival offers are left to run out meanwhile.
    std::optional<std::string> screenshotPanel;
    std::optional<int> frames;              // stop after this many frames
    std::string size = "540x960";
    bool fullscreen = false;
    bool gles = false;  // draw through OpenGL ES 3.0, as phones do
};

// What a window run measured.
struct PlayReport {
    int frames = 0;
    double seconds = 0.0;        // wall time of the loop
    double cpuSeconds = 0.0;     // process CPU time of the loop (with the driver's threads)
    double mainThreadCpuSeconds = 0.0;
    double drawCallsPerFrame = 0.0;
    bool screenshotWritten = false;
    bool gles = false;  // the context drawn through
    std::string song;
    int score = 0;             // the run's score when the loop ended
    double songSeconds = 0.0;  // the run's clock when the loop ended
};

// The game in a window: the headless game's start-up on the engine's real clock, drawn by the GL
// renderer, mouse and touch as pointers, the song through the sound card (or silence on real
// time). With a song, straight into its run; without one, as a player launches it (the first
// launch goes into a run, later ones to the home screen); with a script, driven by its steps. A bot
// steers through the same pointer events; without one, a screenshot or a frame limit starts each
// run with a tap. Returns the exit code; a window that cannot be opened throws
// engine::NoDisplayError, bad options or an unreadable script std::invalid_argument, an unknown or
// unloadable song SimulationInputError.
int RunPlay(const PlayOptions& options, std::ostream& out, PlayReport* report = nullptr);

// The back key (Escape) that no screen took: while a run is going it pauses the run and opens the
// settings panel, as the pause button does. Answers whether it did.
bool OpenSettingsOnBack();

}  // namespace lumo::app
