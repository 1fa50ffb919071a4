/*
 * Turns a text script into steps and plays them against a running game, ending at the first step
 * that does not hold. Parsing checks verbs, argument counts and numbers before anything runs, so
 * the step methods read their arguments by index without testing them again. Run passes each step
 * to Step, which picks the method for its verb; an empty answer means it held, anything else is
 * printed as what was found. Nodes are looked up by path within each step and never kept between
 * steps, since the game can change its tree while it ticks. Frame recording is the state that
 * spans steps: the simulation's frame watcher fills it between "frames start" and "frames stop".
 */
#include "app/ui_script.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "app/bots/bot.h"
#include "app/play.h"
#include "app/simulation.h"
#include "app/process_stats.h"
#include "engine/input/back_key.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "panels/panel_manager.h"

namespace lumo::app {

namespace {

// Both in seconds, used by Step when the script line leaves the optional last argument out.
constexpr double kDefaultWaitFor = 30.0;
constexpr double kDefaultDrag = 0.3;
// A wait within this share of a frame of a whole number of frames is that number.
constexpr double kFrameSlack = 1e-6;

// Splits at runs of whitespace, so double blanks and tabs make no empty words and a blank line
// gives an empty list.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        std::size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        // Whitespace at the end of the line leaves i and j both at its end; without the test that
        // would add an empty word.
        if (j > i) words.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// Returns a view into the caller's characters, which must outlive it. A carriage return counts as
// whitespace, so scripts with Windows line ends read the same. The cast to unsigned char is needed
// because isspace is undefined for negative values, which bytes beyond ASCII can be.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The whole word must be the number: "1.5s" stops the conversion at the "s" and is refused. "inf"
// and "nan" do convert, and the last test turns them away. On a refusal `value` may still have
// been written, as 1.5 is here.
bool ParseNumber(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// The result of the conversion is not looked at because ParseScript has already put the same word
// through ParseNumber. A step built some other way with a word like "abc" would read as 0; a
// missing argument throws from at().
double Number(const ScriptStep& step, std::size_t i) {
    double v = 0.0;
    ParseNumber(step.args.at(i), v);
    return v;
}

// With several top-level nodes of one name, the first in root order is the one found.
const engine::Node* FindRoot(const engine::Scene& scene, std::string_view name) {
    for (std::size_t i = 0; i < scene.rootCount(); ++i)
        if (scene.rootNode(i)->name() == name) return scene.rootNode(i);
    return nullptr;
}

// Its own words, else the first words under it: an icon (a Text drawing one glyph) is no text.
const engine::ui::Text* TextOf(const engine::Node* node) {
    if (auto* t = node->GetComponent<engine::ui::Text>(); t && t->icon.empty()) return t;
    // Depth first in child order, so a button whose icon comes before its label gives the label.
    // Inactive children are searched as well; ShownTexts is the one that passes over them.
    for (std::size_t i = 0; i < node->childCount(); ++i)
        if (const auto* t = TextOf(node->child(i))) return t;
    return nullptr;
}

// Where a finger would touch the element: the centre of its rect on the screen.
std::optional<glm::vec2> ScreenCentre(const engine::Node* node) {
    auto* rect = node->GetComponent<engine::ui::RectTransform>();
    const engine::ui::Canvas* canvas = nullptr;
    // The nearest canvas at or above the node leads to its root canvas, and that one does the
    // conversion to screen coordinates.
    for (const engine::Node* n = node; n && !canvas; n = n->parent())
        if (auto* c = n->GetComponent<engine::ui::Canvas>()) canvas = c->rootCanvas();
    if (!rect || !canvas) return std::nullopt;
    return canvas->CanvasToScreen(rect->canvasRect().center());
}

// A node is within itself, which lets a hit on the named element's own graphic count.
bool Within(const engine::Node* inner, const engine::Node* outer) {
    for (const engine::Node* n = inner; n; n = n->parent())
        if (n == outer) return true;
    return false;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

// Takes the list by value because it has to be sorted, and the caller's order stays as it was.
FrameTimeSummary SummariseFrameTimes(std::vector<double> ms) {
    FrameTimeSummary f;
    f.count = ms.size();
    // All zeros for no frames. The rest relies on at least one entry: back() and the clamp to
    // 1..size are undefined on an empty list.
    if (ms.empty()) return f;
    for (double m : ms) {
        f.totalMs += m;
        if (m > 1000.0 / 30.0) ++f.over33;
    }
    std::sort(ms.begin(), ms.end());
    // Nearest rank: the smallest time that at least that share of the frames do not exceed.
    const auto rank = [&ms](double share) {
        // With 10 frames the median is rank ceil(5.0) = 5, index 4, and p99 is rank ceil(9.9) =
        // 10, index 9. So below 100 frames p99 is the same as the worst frame.
        const auto k = static_cast<std::size_t>(std::ceil(share * static_cast<double>(ms.size())));
        return ms[std::clamp<std::size_t>(k, 1, ms.size()) - 1];
    };
    f.medianMs = rank(0.5);
    f.p99Ms = rank(0.99);
    f.worstMs = ms.back();
    return f;
}

// The first bad line throws, so a mistake anywhere in the script means that none of its steps run.
std::vector<ScriptStep> ParseScript(std::string_view text, const std::string& file) {
    std::vector<ScriptStep> steps;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // Counted before blank lines and "#" lines are skipped, so the numbers match those an
        // editor shows.
        ++number;
        const std::string_view line = Trim(text.substr(start, end - start));
        // For a last line without a newline, `end` is the text's size, so this goes one past it
        // and ends the loop.
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        ScriptStep step;
        step.line = number;
        step.text = std::string(line);
        std::vector<std::string> words = Words(line);
        step.verb = words.front();
        words.erase(words.begin());
        const std::string where = fmt::format("{}:{}: \"{}\"", file, number, step.text);
        // Throws every time, so code after a failed check can take the words as valid.
        auto fail = [&](const std::string& why) { throw ScriptError(where + ": " + why); };
        // Counts the words after the verb, which has been taken off the list by now. It has to
        // come before any check that reads words[i].
        auto count = [&](std::size_t least, std::size_t most, const char* usage) {
            if (words.size() < least || words.size() > most) fail(std::string("write ") + usage);
        };
        // With `positive` set only values below zero are refused: "wait 0" is a valid step.
        auto number_at = [&](std::size_t i, const char* what, bool positive) {
            double v = 0.0;
            if (!ParseNumber(words[i], v) || (positive && v < 0.0)) fail(Quoted(words[i]) + " is not " + what);
        };
        const std::string& v = step.verb;
        if (v == "tap") {
            count(1, 1, "tap PATH");
        } else if (v == "drag") {
            count(3, 4, "drag PATH DX DY [SECONDS]");
            number_at(1, "a distance", false);
            number_at(2, "a distance", false);
            if (words.size() == 4) number_at(3, "a number of seconds", true);
        } else if (v == "wait") {
            count(1, 1, "wait SECONDS");
            number_at(0, "a number of seconds", true);
        } else if (v == "waitfor") {
            count(1, 2, "waitfor PATH [TIMEOUT]");
            if (words.size() == 2) number_at(1, "a number of seconds", true);
        } else if (v == "expect-text" || v == "expect-shown-text" || v == "type") {
            if (words.size() < 2) fail("write " + v + " PATH TEXT");
            // The text is the rest of the line after the path, spaces and all.
            const std::size_t at = line.find(words[0], line.find(v) + v.size()) + words[0].size();
            // In `expect-text text Hi` the path "text" also occurs inside the verb, so the search
            // for it starts at offset 11, behind the verb. It is found at 12, its end is 16, and
            // what follows is trimmed to "Hi".
            std::string rest(Trim(line.substr(at)));
            // One enclosing pair of quotes is taken off, which is how a script writes an empty
            // text or one with blanks at its ends. Quotes inside stay as they are, and a lone
            // quote mark is kept because of the size test.
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
            // Exactly two arguments whatever the number of words, so Step can read the text as
            // a[1].
            words = {words[0], rest};
        } else if (v == "expect-scene") {
            count(1, 1, "expect-scene NAME");
        } else if (v == "expect-active") {
            count(2, 2, "expect-active PATH true|false");
            // Step compares the word with "true" alone, so a typo let through here would quietly
            // mean false.
            if (words[1] != "true" && words[1] != "false") fail(Quoted(words[1]) + " is neither true nor false");
        } else if (v == "key") {
            count(1, 1, "key escape|enter|backspace");
            if (words[0] != "escape" && words[0] != "enter" && words[0] != "backspace")
                fail("the keys are escape, enter and backspace");
        } else if (v == "bot") {
            count(1, 1, "bot perfect|lazy|none");
            if (words[0] != "perfect" && words[0] != "lazy" && words[0] != "none")
                fail(Quoted(words[0]) + " is no bot: use perfect, lazy or none");
        } else if (v == "screenshot") {
            count(1, 1, "screenshot FILE");
        } else if (v == "frames") {
            count(1, 1, "frames start|stop");
            if (words[0] != "start" && words[0] != "stop") fail(Quoted(words[0]) + " is neither start nor stop");
        } else {
            // A verb added to this chain needs its branch in ScriptRunner::Step too, else it
            // parses and then fails when it is run.
            fail("unknown step " + Quoted(v) +
                 " (tap, type, drag, wait, waitfor, expect-text, expect-shown-text, expect-scene, expect-active, key, "
                 "bot, screenshot, frames)");
        }
        step.args = std::move(words);
        steps.push_back(std::move(step));
    }
    return steps;
}

// Read as binary, so line ends arrive as stored and Trim takes off any carriage return. An empty
// file is a valid script without steps.
std::vector<ScriptStep> ReadScript(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ScriptError(file + ": the script cannot be read");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ParseScript(text, file);
}

engine::Node* ResolveScriptPath(std::string_view path) {
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    // "Menu/Bar/Play" splits into "Menu", which is looked up here, and "Bar/Play", which goes to
    // Find in one piece.
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    const engine::Node* base = nullptr;
    // Panels are asked first, so a panel wins over a top-level node of the same name. Both
    // singletons are used only if they exist, so a path resolves to null before they are set up.
    if (PanelManager::HasInstance()) base = PanelManager::Instance().GetPanel(first);
    if (!base && engine::Engine::HasInstance()) {
        engine::Engine& e = engine::Engine::Instance();
        base = FindRoot(e.scene(), first);
        if (!base) base = FindRoot(e.persistentScene(), first);
    }
    if (!base) return nullptr;
    // A path ending in "/" leaves nothing to look for below the base and gives the base itself.
    return const_cast<engine::Node*>(rest.empty() ? base : base->Find(rest));
}

// Null counts as not shown, so WaitFor can pass the result of a lookup straight in.
bool IsShown(const engine::Node* node) {
    if (!node || !node->activeInHierarchy()) return false;
    for (const engine::Node* n = node; n; n = n->parent()) {
        // Each node's own scale is enough, as one zero on the way up flattens everything below it.
        // Depth (z) is not looked at.
        const glm::vec3 s = n->localScale();
        if (s.x == 0.0f || s.y == 0.0f) return false;
        // Groups are judged one by one, not multiplied together: a node under two nearly
        // transparent groups still counts as shown.
        if (const auto* group = n->GetComponent<engine::ui::CanvasGroup>(); group && group->alpha <= 0.0f) return false;
    }
    return true;
}

// Walks from the node up and puts each parent's name in front; null gives an empty path.
std::string NodePath(const engine::Node* node) {
    std::string path;
    for (const engine::Node* n = node; n; n = n->parent()) path = path.empty() ? n->name() : n->name() + "/" + path;
    return path;
}

ScriptRunner::ScriptRunner(Simulation& sim, std::string file, std::ostream& out, bool window, Screenshot screenshot)
    : sim_(sim), file_(std::move(file)), out_(out), window_(window), screenshot_(std::move(screenshot)) {
    // The watcher holds `this`, which is why the destructor takes it out again. The simulation
    // must outlive the runner, since the destructor still calls it.
    sim_.SetFrameWatcher([this] {
        if (!recordingSince_) return;
        const auto now = std::chrono::steady_clock::now();
        // Frames sets lastFrame_ when recording starts, so the first entry runs from the "frames
        // start" step to the end of the first frame after it.
        if (lastFrame_) frameMs_.push_back(std::chrono::duration<double, std::milli>(now - *lastFrame_).count());
        lastFrame_ = now;
    });
}

ScriptRunner::~ScriptRunner() { sim_.SetFrameWatcher({}); }

int ScriptRunner::Run(const std::vector<ScriptStep>& steps) {
    int code = 0;
    for (const ScriptStep& step : steps) {
        // Tested between steps because Wait comes back without an error when the game stops; the
        // step after it is the one that reports the stop.
        if (sim_.stopped()) {
            out_ << fmt::format("{}:{}: \"{}\": the game stopped first (the window was closed)\n", file_, step.line,
                                step.text);
            code = 1;
            break;
        }
        // Written and flushed before the step runs, so if the game hangs or crashes, the last line
        // of the output names the step it was in.
        out_ << fmt::format("  {:>3}  {}\n", step.line, step.text) << std::flush;
        const std::string found = Step(step);
        if (!found.empty()) {
            out_ << fmt::format("{}:{}: \"{}\" did not hold: {}\n", file_, step.line, step.text, found);
            code = 1;
            break;
        }
    }
    if (code == 0) out_ << fmt::format("{}: all {} steps held\n", file_, steps.size());
    out_ << fmt::format("lumo: resident memory {:.0f} MB at the end (peak {:.0f} MB)\n", ResidentMb(), PeakResidentMb());
    return code;
}

// Reads arguments by index, relying on ParseScript for their number and form. A step that has
// nothing to check returns an empty string and so always holds.
std::string ScriptRunner::Step(const ScriptStep& step) {
    const std::string& v = step.verb;
    const auto& a = step.args;
    if (v == "tap") return Tap(a[0]);
    if (v == "drag") return Drag(a[0], static_cast<float>(Number(step, 1)), static_cast<float>(Number(step, 2)),
                                 a.size() > 3 ? Number(step, 3) : kDefaultDrag);
    if (v == "wait") {
        Wait(Number(step, 0));
        return {};
    }
    if (v == "waitfor") return WaitFor(a[0], a.size() > 1 ? Number(step, 1) : kDefaultWaitFor);
    if (v == "expect-text") return ExpectText(a[0], a[1]);
    if (v == "expect-shown-text") return ExpectShownText(a[0], a[1]);
    if (v == "frames") return Frames(a[0], step.line);
    if (v == "expect-scene") {
        const std::string& name = engine::Engine::Instance().scene().name();
        // Compares with the open scene only; the persistent scene plays no part.
        return name == a[0] ? std::string() : "the open scene is " + Quoted(name);
    }
    if (v == "expect-active") return ExpectActive(a[0], a[1] == "true");
    if (v == "type") return Type(a[0], a[1]);
    if (v == "key") {
        // Back is sent to the game whether or not a field has the focus. The other two keys are
        // edits, which need a focused field to act on.
        if (a[0] == "escape") {
            sim_.PressBack();
            return {};
        }
        if (!engine::ui::EventSystem::Instance().focusedField()) return "no text field has the focus";
        sim_.PressEditKey(a[0] == "enter" ? engine::ui::EditKey::Submit : engine::ui::EditKey::Backspace);
        return {};
    }
    if (v == "bot") {
        // As `simulate --bot`: "none" still gives each run its starting tap, and never steers.
        sim_.SetAutopilot(std::shared_ptr<Bot>(MakeBot(a[0])));
        return {};
    }
    if (v == "screenshot") {
        // Counts as held, so one script can run both with a window and headless.
        if (!screenshot_) {
            out_ << "       (no window: no screenshot)\n";
            return {};
        }
        screenshot_(a[0]);
        return {};
    }
    return "unknown step";  // the parser lets none through
}

// All checks come before the tap is sent, so a tap that fails leaves the game untouched.
std::string ScriptRunner::Tap(const std::string& path) {
    const engine::Node* node = ResolveScriptPath(path);
    if (!node) return "no node at " + Quoted(path);
    if (!node->activeInHierarchy()) return Quoted(path) + " is not active";
    const auto at = ScreenCentre(node);
    if (!at) return Quoted(path) + " is not an interface element";
    auto& events = engine::ui::EventSystem::Instance();
    if (!events.enabled()) return "interface input is switched off";
    // Asks what lies on top at that point first, so a button covered by a dialog is reported along
    // with the node that covers it.
    const engine::ui::Graphic* hit = events.Raycast(*at);
    if (!hit) return fmt::format("the tap at ({:.0f}, {:.0f}) hit nothing", at->x, at->y);
    // A hit on something below the named node counts, such as the label on a button. A parent or a
    // sibling does not.
    if (!Within(hit->node(), node))
        return fmt::format("the tap at ({:.0f}, {:.0f}) hit {} instead", at->x, at->y, Quoted(NodePath(hit->node())));
    sim_.TapAt(*at);
    return {};
}

// A failure of the tap is passed on as it is, and no text is sent unless the focus ended up where
// the path points.
std::string ScriptRunner::Type(const std::string& path, const std::string& text) {
    if (std::string missed = Tap(path); !missed.empty()) return missed;
    const engine::ui::InputField* field = engine::ui::EventSystem::Instance().focusedField();
    const engine::Node* node = ResolveScriptPath(path);
    // Accepted both ways round: the path may name a row that contains the field, or a part inside
    // the field such as its text.
    if (!field || !node || (!Within(field->node(), node) && !Within(node, field->node())))
        return "the tap on " + Quoted(path) + " gave no text field there the focus";
    sim_.TypeText(text);
    return {};
}

// The offset is in canvas units with y up, so a script's distances do not depend on the window's
// size. As with a tap, nothing is sent unless the topmost graphic at the start point belongs to
// the node.
std::string ScriptRunner::Drag(const std::string& path, float dx, float dy, double seconds) {
    const engine::Node* node = ResolveScriptPath(path);
    if (!node) return "no node at " + Quoted(path);
    if (!node->activeInHierarchy()) return Quoted(path) + " is not active";
    const auto at = ScreenCentre(node);
    if (!at) return Quoted(path) + " is not an interface element";
    const engine::ui::Graphic* hit = engine::ui::EventSystem::Instance().Raycast(*at);
    if (!hit || !Within(hit->node(), node))
        return fmt::format("the drag from ({:.0f}, {:.0f}) started on {} instead", at->x, at->y,
                           hit ? Quoted(NodePath(hit->node())) : std::string("nothing"));
    // Canvas units, y up, to screen pixels, y down.
    const engine::ui::Canvas* canvas = nullptr;
    for (const engine::Node* n = node; n && !canvas; n = n->parent())
        if (auto* c = n->GetComponent<engine::ui::Canvas>()) canvas = c->rootCanvas();
    // ScreenCentre has already found a canvas by the same walk, so the 1 is only a fallback.
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    // At a scale of 1.5, a drag of 100 right and 50 up becomes (150, -75) in pixels.
    sim_.DragFrom(*at, glm::vec2(dx, -dy) * scale, seconds);
    return {};
}

// Returns early, without saying so, when the game stops.
void ScriptRunner::Wait(double seconds) {
    const double start = engine::Time::unscaledTime();
    const auto wallStart = std::chrono::steady_clock::now();
    int frames = 0;
    if (!window_) {
        // Whole frames, then a last one as long as what is left, so the wait ends on the virtual
        // clock exactly when it says (a tap 80 ms after a click). A wait of whole frames runs just
        // those frames, as it always did.
        const double frame = Simulation::kFrameSeconds;
        // Division can leave a whole number of frames a hair short: 29.9999999 plus the slack
        // floors to 30. Without the slack it would be 29 frames and an odd last one just under
        // full length.
        const auto whole = static_cast<std::int64_t>(std::floor(seconds / frame + kFrameSlack));
        for (std::int64_t i = 0; i < whole && !sim_.stopped(); ++i, ++frames) sim_.Tick();
        // Taken from the clock itself, not from the count of frames, so rounding gathered over the
        // ticks is made up for here.
        const double rest = start + seconds - engine::Time::unscaledTime();
        if (rest > kFrameSlack * frame && !sim_.stopped()) {
            sim_.TickFor(rest);
            ++frames;
        }
        return;
    }
    // In a window a frame takes the time it takes, so the wait ends with the first frame at or
    // past the mark and can run over by part of a frame.
    while (!sim_.stopped() && engine::Time::unscaledTime() - start < seconds) {
        sim_.Tick();
        ++frames;
    }
    if (window_ && seconds >= 1.0) {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        out_ << fmt::format("       {} frames in {:.2f} s: {:.1f} frames per second\n", frames, wall,
                            wall > 0.0 ? frames / wall : 0.0);
    }
}

std::string ScriptRunner::WaitFor(const std::string& path, double timeout) {
    // Headless, the game's clock runs ahead of the wall: a slow download must not pass for a
    // screen that never comes, so the wait ends only when both clocks have run out.
    const double start = engine::Time::unscaledTime();
    const auto wallStart = std::chrono::steady_clock::now();
    for (;;) {
        // Looked up anew each time round, as the node may not exist yet. The test comes before the
        // first tick, so something already on screen passes at once, even with a timeout of 0.
        if (IsShown(ResolveScriptPath(path))) return {};
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        // With a timeout of 30, a headless game may have played its 30 s after 2 s of real time;
        // it then goes on ticking until 30 s have passed on the wall clock as well.
        if (engine::Time::unscaledTime() - start >= timeout && wall >= timeout) break;
        if (sim_.stopped()) return "the game stopped first";
        sim_.Tick();
        // The loop has no sleep of its own, so this offers the processor to other threads between
        // ticks.
        std::this_thread::yield();
    }
    const engine::Node* node = ResolveScriptPath(path);
    // Goes through the same conditions as IsShown, in order; what is left for the last case is a
    // node that is active but hidden by scale or transparency.
    std::string found = !node                      ? "there is no node at " + Quoted(path)
                        : !node->activeInHierarchy() ? Quoted(path) + " is not active"
                                                     : Quoted(path) + " is active but hidden (transparent or scaled to nothing)";
    found = fmt::format("after {:g} s {}; the open scene is {}", timeout, found,
                        Quoted(engine::Engine::Instance().scene().name()));
    // A failed start-up can be the reason the screen never came, so it is added to the message.
    if (const std::string why = sim_.startUpFailure(); !why.empty()) found += "; start-up failed: " + why;
    return found;
}

// Compares the first text TextOf finds, character for character, and does so even if that text is
// hidden or off the screen.
std::string ScriptRunner::ExpectText(const std::string& path, const std::string& expected) {
    const engine::Node* node = ResolveScriptPath(path);
    if (!node) return "no node at " + Quoted(path);
    const engine::ui::Text* text = TextOf(node);
    if (!text) return Quoted(path) + " holds no text";
    return text->text == expected ? std::string() : "it reads " + Quoted(text->text);
}

namespace {

// The texts (icons skipped) at or under `node` that are shown with their centre on the screen.
void ShownTexts(const engine::Node* node, std::vector<const engine::ui::Text*>& out) {
    // An inactive node makes everything below it inactive, so the whole branch is left out.
    if (!node->activeInHierarchy()) return;
    if (auto* t = node->GetComponent<engine::ui::Text>(); t && t->icon.empty() && IsShown(node)) {
        const auto at = ScreenCentre(node);
        const glm::vec2 screen = engine::ui::Screen::size();
        // The centre decides: a text scrolled so far that its centre is off the screen does not
        // count, even if part of it can still be seen. The edges themselves are inside.
        if (at && at->x >= 0.0f && at->y >= 0.0f && at->x <= screen.x && at->y <= screen.y) out.push_back(t);
    }
    // Goes on even when this node's own text was left out, as a child can lie on the screen when
    // its parent's centre does not.
    for (std::size_t i = 0; i < node->childCount(); ++i) ShownTexts(node->child(i), out);
}

}  // namespace

// One matching text among all those shown is enough, where ExpectText looks only at the first it
// finds.
std::string ScriptRunner::ExpectShownText(const std::string& path, const std::string& expected) {
    const engine::Node* node = ResolveScriptPath(path);
    if (!node) return "no node at " + Quoted(path);
    std::vector<const engine::ui::Text*> shown;
    ShownTexts(node, shown);
    std::string seen;
    for (const engine::ui::Text* t : shown) {
        if (t->text == expected) return {};
        // The length is tested before adding, so the list may pass 300 characters by its last
        // entry, but no text is cut in the middle.
        if (seen.size() < 300) seen += (seen.empty() ? "" : ", ") + Quoted(t->text);
    }
    return shown.empty() ? "no text under " + Quoted(path) + " is shown"
                         : "no shown text under " + Quoted(path) + " reads " + Quoted(expected) + " (shown: " + seen + ")";
}

std::string ScriptRunner::Frames(const std::string& what, int line) {
    if (what == "start") {
        // A second start fails and leaves the running recording as it was.
        if (recordingSince_) return fmt::format("frames are recorded already (since line {})", *recordingSince_);
        recordingSince_ = line;
        lastFrame_ = std::chrono::steady_clock::now();
        frameMs_.clear();
        cpuAtStart_ = ProcessCpuSeconds();
        threadCpuAtStart_ = ThreadCpuSeconds();
        return {};
    }
    if (!recordingSince_) return "no \"frames start\" came before";
    // Copied out because the reset below clears it and the messages still need it.
    const int since = *recordingSince_;
    recordingSince_.reset();
    lastFrame_.reset();
    std::vector<double> ms = std::move(frameMs_);
    // A vector that has been moved from is valid but its contents are unspecified, so it is
    // emptied explicitly.
    frameMs_.clear();
    if (!window_) {
        // Headless frames are steps of the virtual clock: their wall times say nothing of a display.
        out_ << fmt::format("       {} frames since line {}, on the virtual clock: no frame times (headless)\n",
                            ms.size(), since);
        return {};
    }
    // Also keeps the division by the number of frames below away from zero.
    if (ms.empty()) {
        out_ << fmt::format("       no frames since line {}\n", since);
        return {};
    }
    const FrameTimeSummary f = SummariseFrameTimes(std::move(ms));
    // The work behind them, which a busy machine's waits do not blur: the game and renderer on this
    // thread, and every thread of the process (software GL draws on threads of its own).
    const double frames = static_cast<double>(f.count);
    // CPU seconds since the start, times 1000, over the frames: 1.2 s over 600 frames is 2.00 ms
    // each. The figure for all threads can exceed a frame's wall time when several work at once.
    out_ << fmt::format(
        "       {} frames since line {} in {:.2f} s (wall clock): median {:.1f} ms, p99 {:.1f} ms, worst {:.1f} ms, "
        "{} over 33 ms; CPU per frame {:.2f} ms on the main thread, {:.2f} ms in all threads\n",
        f.count, since, f.totalMs / 1000.0, f.medianMs, f.p99Ms, f.worstMs, f.over33,
        (ThreadCpuSeconds() - threadCpuAtStart_) * 1000.0 / frames, (ProcessCpuSeconds() - cpuAtStart_) * 1000.0 / frames);
    return {};
}

// A missing node counts as not active, so "expect-active PATH false" also holds for a path that
// leads nowhere. Transparency and scale are not considered here, unlike in IsShown.
std::string ScriptRunner::ExpectActive(const std::string& path, bool expected) {
    const engine::Node* node = ResolveScriptPath(path);
    const bool active = node && node->activeInHierarchy();
    if (active == expected) return {};
    if (!node) return "there is no node at " + Quoted(path);
    return Quoted(path) + (active ? " is active" : " is not active");
}

}  // namespace lumo::app
