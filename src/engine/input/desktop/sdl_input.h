#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/input/pointer_input.h"

union SDL_Event;

namespace engine {
class Engine;
}

namespace engine::ui {
enum class EditKey;
}

namespace engine::input {

// Turns SDL's window events into the engine's input: the mouse's left button is pointer 0, each
// finger a pointer from 1 up (mouse events SDL makes up from touches are ignored), positions in
// screen pixels. Losing focus tells the engine and lifts every held pointer where it last was, so no
// press or drag stays stuck; Escape and the Android back key are the back key. While a text field
// has the focus, SDL's text input is on (the on-screen keyboard on a phone): typed text, the edit
// keys (backspace, delete, arrows, home, end, enter) and a paste (Ctrl+V, Shift+Insert) go to it.

class SdlInput {
public:
    struct Result {
        bool quit = false;     // the window was closed
        bool resized = false;  // the drawable size may have changed
    };

    using Sink = std::function<void(const PointerEvent&)>;
    // Events go to `sink`, by default the process's PointerInput queue.
    explicit SdlInput(Engine& engine, Sink sink = {});
    // Window coordinates → screen pixels (see Window::pixelsPerPoint).
    void SetScale(glm::vec2 pixelsPerPoint) { scale_ = pixelsPerPoint; }
    // Called when the back key is pressed and no listener takes it.
    void SetUnhandledBack(std::function<void()> fn) { unhandledBack_ = std::move(fn); }

    Result Handle(const SDL_Event& event);
    // Pumps SDL's queue through Handle; results are merged.
    Result Poll();
    std::size_t heldCount() const { return held_.size(); }
    // A paste longer than this is cut (the field's own limit is usually far shorter).
    static constexpr std::size_t kMaxTextBytes = 4096;

private:
    void Press(int id, glm::vec2 p);
    void Move(int id, glm::vec2 p);
    void Release(int id, glm::vec2 p);
    void ReleaseAll();
    int FingerPointer(std::int64_t finger, bool make);
    void Text(std::string_view utf8);
    void EditKey(ui::EditKey key);
    // Turns SDL's text input on or off to match whether a field has the focus.
    void SyncTextInput();

    Engine& engine_;
    Sink sink_;
    glm::vec2 scale_{1.0f};
    std::function<void()> unhandledBack_;
    std::map<int, glm::vec2> held_;  // pointer → last position
    std::map<std::int64_t, int> fingers_;
    // SDL starts with text input on; the first Poll turns it off until a field takes the focus.
    bool textInput_ = true;
};

}  // namespace engine::input
