/*
 * Translates SDL events into pointer, text and edit-key events for a sink, and reports quit and
 * resize back to the caller. Poll first matches SDL's text input to the interface focus, then
 * drains the queue through Handle. Mouse and fingers meet in Press, Move and Release, which share
 * the map of held pointers, so a move or release without a press goes no further. A second map
 * ties SDL's finger ids to small pointer ids.
 */
#include "engine/input/desktop/sdl_input.h"

#include <algorithm>

#include <SDL.h>

#include "engine/input/back_key.h"
#include "engine/input/pointer_input.h"
#include "engine/scene/engine.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/screen.h"

namespace engine::input {

SdlInput::SdlInput(Engine& engine, Sink sink) : engine_(engine), sink_(std::move(sink)) {
    if (!sink_) sink_ = [](const PointerEvent& e) { PointerInput::Instance().Queue(e); };
}

void SdlInput::Press(int id, glm::vec2 p) {
    // A second press of a held pointer first ends the old one where it last was, so the sink gets
    // a release between two presses of one id.
    if (held_.contains(id)) Release(id, held_[id]);
    held_[id] = p;
    sink_({PointerEventKind::Press, id, p});
}

void SdlInput::Move(int id, glm::vec2 p) {
    auto it = held_.find(id);
    // Motion of a pointer that is not held is dropped, so hovering with the mouse sends nothing.
    if (it == held_.end()) return;
    it->second = p;
    sink_({PointerEventKind::Move, id, p});
}

void SdlInput::Release(int id, glm::vec2 p) {
    if (held_.erase(id) == 0) return;
    sink_({PointerEventKind::Release, id, p});
}

void SdlInput::ReleaseAll() {
    // Walks a copy, since Release erases from held_ and would invalidate the iterator.
    const auto held = held_;
    for (const auto& [id, p] : held) Release(id, p);
    // A finger still on the glass is unknown from here on: its later motion and lift get -1 from
    // FingerPointer and are ignored until it touches down anew.
    fingers_.clear();
}

int SdlInput::FingerPointer(std::int64_t finger, bool make) {
    if (auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
    if (!make) return -1;
    // The lowest pointer id no other finger holds.
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.second == id; })) ++id;
    fingers_[finger] = id;
    return id;
}

SdlInput::Result SdlInput::Handle(const SDL_Event& e) {
    Result r;
    switch (e.type) {
    case SDL_QUIT: r.quit = true; break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: r.quit = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            ReleaseAll();
            // Losing focus and being minimized can both arrive for one switch away; the test tells
            // the engine once. Held pointers are lifted before it hears of the change.
            if (engine_.focused()) engine_.SetFocus(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            if (!engine_.focused()) engine_.SetFocus(true);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: r.resized = true; break;
        default: break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            Press(0, glm::vec2(e.button.x, e.button.y) * scale_);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) Move(0, glm::vec2(e.motion.x, e.motion.y) * scale_);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            Release(0, glm::vec2(e.button.x, e.button.y) * scale_);
        break;
    case SDL_MOUSEWHEEL:
        if (e.wheel.which != SDL_TOUCH_MOUSEID) {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // SDL reports the wheel's turn without using the pointer's place here, so the position
            // is asked for separately and scaled like the other mouse positions. The flip undoes a
            // reversed wheel direction.
            sink_({PointerEventKind::Scroll, 0, glm::vec2(x, y) * scale_, glm::vec2(e.wheel.x, e.wheel.y) * flip});
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are fractions of the window.
        const glm::vec2 p = glm::vec2(e.tfinger.x, e.tfinger.y) * ui::Screen::size();
        const int id = FingerPointer(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        // Motion or lift of a finger that has no pointer id.
        if (id < 0) break;
        if (e.type == SDL_FINGERDOWN) Press(id, p);
        else if (e.type == SDL_FINGERMOTION) Move(id, p);
        else {
            Release(id, p);
            // Gives the pointer id back for the next finger, after the release has used it.
            fingers_.erase(e.tfinger.fingerId);
        }
        break;
    }
    case SDL_TEXTINPUT: Text(e.text.text); break;
    case SDL_KEYDOWN: {
        const SDL_Keycode sym = e.key.keysym.sym;
        // Repeats are left out so that holding the key counts as one press and does not close
        // several screens.
        if (!e.key.repeat && (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK)) {
            if (!BackKey::Instance().Press() && unhandledBack_) unhandledBack_();
            break;
        }
        // Without a focused field the remaining keys mean nothing here.
        if (!textInput_) break;
        const bool ctrl = (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
        if ((ctrl && sym == SDLK_v) || ((e.key.keysym.mod & KMOD_SHIFT) && sym == SDLK_INSERT)) {
            if (char* clip = SDL_GetClipboardText()) {
                Text(clip);
                // SDL hands over ownership of the clipboard text; Text has made its own copy by
                // now.
                SDL_free(clip);
            }
            break;
        }
        switch (sym) {
        case SDLK_BACKSPACE: EditKey(ui::EditKey::Backspace); break;
        case SDLK_DELETE: EditKey(ui::EditKey::Delete); break;
        case SDLK_LEFT: EditKey(ui::EditKey::Left); break;
        case SDLK_RIGHT: EditKey(ui::EditKey::Right); break;
        case SDLK_HOME: EditKey(ui::EditKey::Home); break;
        case SDLK_END: EditKey(ui::EditKey::End); break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: EditKey(ui::EditKey::Submit); break;
        default: break;
        }
        break;
    }
    default: break;
    }
    return r;
}

void SdlInput::Text(std::string_view utf8) {
    // Nothing the platform hands over is taken whole: a paste is cut long before it could matter.
    sink_(PointerEvent::Typed(std::string(utf8.substr(0, kMaxTextBytes))));
}

void SdlInput::EditKey(ui::EditKey key) { sink_(PointerEvent::Edit(static_cast<int>(key))); }

void SdlInput::SyncTextInput() {
    // The platform's text input (and a phone's on-screen keyboard) is on only while a field has the focus.
    const bool want = ui::EventSystem::HasInstance() && ui::EventSystem::Instance().focusedField() != nullptr;
    // SDL is called only on a change, not at every poll.
    if (want == textInput_) return;
    textInput_ = want;
    if (want)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

SdlInput::Result SdlInput::Poll() {
    SyncTextInput();
    Result all;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        const Result r = Handle(e);
        // Merged with "or", so a later event in the same poll cannot wipe out an earlier quit.
        all.quit = all.quit || r.quit;
        all.resized = all.resized || r.resized;
    }
    return all;
}

}  // namespace engine::input
