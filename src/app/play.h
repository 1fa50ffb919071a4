#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace lumo::app {

struct PlayOptions {
    std::optional<std::string> song;  // catalogue songs are not playable in the window yet
    std::optional<std::string> bot;   // "perfect" or "lazy"; not available yet
    std::optional<std::string> screenshot;  // PNG path
    double screenshotAt = 3.0;              // song seconds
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
};

// The game in a window on the bundled demo chart: the engine on real time, drawn by the GL
// renderer, mouse and touch as pointers, sound through the sound card (or silence on real time).
// Without a player, a screenshot or a frame limit starts the run with one tap. Returns the exit
// code; a window that cannot be opened throws engine::NoDisplayError, bad options std::invalid_argument.
int RunPlay(const PlayOptions& options, std::ostream& out, PlayReport* report = nullptr);

}  // namespace lumo::app
