#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
}

namespace lumo::app {

class Simulation;

// A UI script that cannot be read: the message names the file, the line and what is wrong.
class ScriptError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// One step of a UI script, as written on its line.
struct ScriptStep {
    int line = 0;
    std::string text;               // the line as written, trimmed
    std::string verb;               // tap, type, drag, wait, waitfor, expect-text, ...
    std::vector<std::string> args;  // the words after the verb (for expect-text and type: PATH, then TEXT)
};

// One step a line; blank lines and lines starting with "#" are skipped. Throws ScriptError naming
// `file` and the line for an unknown step, a missing or surplus argument or a number that is not one.
std::vector<ScriptStep> ParseScript(std::string_view text, const std::string& file);
// The file's steps; throws ScriptError for a file that cannot be read.
std::vector<ScriptStep> ReadScript(const std::string& file);

// The node a script path names: a panel's name (a screen the panel manager holds) or a top-level
// node of the open scene, then of the kept one (the interface canvas, the top bar), followed by
// child names separated by "/". Null when there is none.
engine::Node* ResolveScriptPath(std::string_view path);
// Active in the hierarchy and not hidden by what is above it: no enclosing canvas group fully
// transparent, no node on the way scaled to nothing (a window still popping in).
bool IsShown(const engine::Node* node);
// The path of a node from its top-level node, as scripts write it.
std::string NodePath(const engine::Node* node);

// Frame times in ms, as "frames stop" reports them: median and p99 by nearest rank.
struct FrameTimeSummary {
    std::size_t count = 0;
    std::size_t over33 = 0;  // longer than two frames of a 60 Hz display
    double totalMs = 0.0, medianMs = 0.0, p99Ms = 0.0, worstMs = 0.0;
};
FrameTimeSummary SummariseFrameTimes(std::vector<double> ms);

// Runs a script's steps against a game, as a player would: taps and drags are pointer events at the
// element's on-screen centre and hit whatever is on top there.
class ScriptRunner {
public:
    // Writes the current frame to a PNG; empty where there is no window (the step is skipped).
    using Screenshot = std::function<void(const std::string& file)>;

    // `window`: the game draws in a window (waits of a second or more then print the frame rate).
    ScriptRunner(Simulation& sim, std::string file, std::ostream& out, bool window, Screenshot screenshot = {});
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;
    // 0 when every step held; 1 when one did not, after printing the line, the step and what was
    // found instead. Either way ends with the process's resident memory.
    int Run(const std::vector<ScriptStep>& steps);

private:
    // Empty when the step held, else what was found instead.
    std::string Step(const ScriptStep& step);
    std::string Tap(const std::string& path);
    // A tap on the field at PATH, then TEXT as the platform's text input delivers it.
    std::string Type(const std::string& path, const std::string& text);
    std::string Drag(const std::string& path, float dx, float dy, double seconds);
    std::string WaitFor(const std::string& path, double timeout);
    std::string ExpectText(const std::string& path, const std::string& expected);
    std::string ExpectActive(const std::string& path, bool expected);
    std::string ExpectShownText(const std::string& path, const std::string& expected);
    // "frames start" and "frames stop": the wall-clock time of every frame in between.
    std::string Frames(const std::string& what, int line);
    void Wait(double seconds);

    Simulation& sim_;
    std::string file_;
    std::ostream& out_;
    bool window_;
    Screenshot screenshot_;
    // Frame times (ms, wall clock, from the end of one frame to the end of the next) while
    // recording; the line of the "frames start" that began it.
    std::optional<int> recordingSince_;
    std::optional<std::chrono::steady_clock::time_point> lastFrame_;
    std::vector<double> frameMs_;
    double cpuAtStart_ = 0.0, threadCpuAtStart_ = 0.0;  // seconds, at "frames start"
};

}  // namespace lumo::app
