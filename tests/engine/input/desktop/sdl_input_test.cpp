/*
 * Feeds hand-made SDL events to SdlInput and checks what comes out, with no window needed.
 * Pointer, text and edit-key events arrive at a callback that turns them into short strings, so a
 * test compares a whole sequence, order included. Focus changes are read from the engine, quitting
 * from the result of Handle, and the back key from listeners that run at the next tick.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/input/back_key.h"
#include "engine/input/desktop/sdl_input.h"
#include "engine/ui/input_field.h"
#include "engine/ui/screen.h"
#include "test_support.h"

namespace {

using engine::input::PointerEvent;
using engine::input::PointerEventKind;

// The event starts zeroed, so fields not set here are 0. A `which` of SDL_TOUCH_MOUSEID marks a
// mouse event that SDL made from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// Positions are fractions of the window from 0 to 1, as SDL reports touches, unlike the mouse's
// whole window coordinates.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}
// A nonzero `repeat` stands for the key being held down, not pressed anew.
SDL_Event Key(SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

// Gives for example "press0 20,40": kind, pointer id, position. Any kind but Press and Move reads
// as "release", so a test that expects text or edit keys must sort those out before calling this.
std::string Describe(const PointerEvent& e) {
    const char* kind = e.kind == PointerEventKind::Press ? "press" : e.kind == PointerEventKind::Move ? "move" : "release";
    return fmt::format("{}{} {},{}", kind, e.pointerId, e.position.x, e.position.y);
}

class SdlInputTest : public lumo::test::EngineTest {
protected:
    // The base class goes first because the input is built on eng(). The screen size is what
    // finger fractions are multiplied by: 0.5, 0.25 becomes 270, 240.
    void SetUp() override {
        EngineTest::SetUp();
        engine::ui::Screen::SetSize({540, 960});
        input_ = std::make_unique<engine::input::SdlInput>(eng(), [this](const PointerEvent& e) {
            events_.push_back(Describe(e));
        });
    }
    // Undoes SetUp in reverse, so the input is gone before the base class tears down.
    void TearDown() override {
        input_.reset();
        engine::ui::Screen::Reset();
        EngineTest::TearDown();
    }
    // Drops what Handle returns; a test that checks `quit` calls Handle itself.
    void Feed(const std::vector<SDL_Event>& events) {
        for (const auto& e : events) input_->Handle(e);
    }
    std::unique_ptr<engine::input::SdlInput> input_;
    std::vector<std::string> events_;
};

TEST_F(SdlInputTest, MouseAndFingersBecomePointersInScreenPixels) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<std::string> expected;
    };
    // The mouse is pointer 0 and fingers take the lowest free id from 1: finger 7 gets 1, finger 9
    // gets 2, and once 7 lifts, finger 11 gets 1. In the last case the button and finger releases
    // after the focus loss add nothing, as those pointers are already up.
    const std::vector<Case> cases = {
        {"a drag with the left button",
         {MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), MouseMotion(30, 20), MouseButton(SDL_MOUSEBUTTONUP, 30, 25)},
         {"press0 20,40", "move0 60,40", "release0 60,50"}},
        {"moves without a press and other buttons are not pointers",
         {MouseMotion(5, 5), MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, 0, SDL_BUTTON_RIGHT)},
         {}},
        {"mouse events made up from touches are left to the finger events",
         {MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID), Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f)},
         {"press1 270,240"}},
        {"two fingers get their own pointers; a lifted finger's id is free again",
         {Finger(SDL_FINGERDOWN, 7, 0, 0), Finger(SDL_FINGERDOWN, 9, 1, 1), Finger(SDL_FINGERUP, 7, 0, 0),
          Finger(SDL_FINGERDOWN, 11, 0.5f, 0.5f), Finger(SDL_FINGERMOTION, 9, 0.5f, 1)},
         {"press1 0,0", "press2 540,960", "release1 0,0", "press1 270,480", "move2 270,960"}},
        {"focus loss lifts every held pointer where it last was",
         {MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1), MouseMotion(4, 4), Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f),
          WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), MouseButton(SDL_MOUSEBUTTONUP, 4, 4), Finger(SDL_FINGERUP, 3, 0.5f, 0.5f)},
         {"press0 2,2", "move0 8,8", "press1 270,480", "release0 8,8", "release1 270,480"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh input for each case, since some cases end with fingers still down, which would
        // keep their ids taken in the next.
        input_ = std::make_unique<engine::input::SdlInput>(eng(), [this](const PointerEvent& e) {
            events_.push_back(Describe(e));
        });
        // Applies to the mouse only: 10, 20 becomes 20, 40, while fingers already scale with the
        // screen size.
        input_->SetScale({2.0f, 2.0f});
        events_.clear();
        Feed(c.events);
        EXPECT_EQ(events_, c.expected);
    }
}

TEST_F(SdlInputTest, FocusFollowsTheWindowAndClosingQuits) {
    Feed({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_FALSE(eng().focused());
    Feed({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_TRUE(eng().focused());
    // Both the window's close event and SDL_QUIT must ask to quit, and an ordinary event must not.
    EXPECT_TRUE(input_->Handle(WindowEvent(SDL_WINDOWEVENT_CLOSE)).quit);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(input_->Handle(quit).quit);
    EXPECT_FALSE(input_->Handle(MouseMotion(1, 1)).quit);
}

TEST_F(SdlInputTest, EscapeIsTheBackKeyForTheNewestListenerAtTheNextTick) {
    std::vector<std::string> got;
    int unhandled = 0;
    input_->SetUnhandledBack([&] { ++unhandled; });
    Feed({Key(SDLK_ESCAPE)});
    // With no listener added, the fallback has run by the time Handle returns, without a tick.
    EXPECT_EQ(unhandled, 1);

    auto& back = engine::input::BackKey::Instance();
    back.Add([&] { got.push_back("home"); });
    const int panel = back.Add([&] { got.push_back("panel"); });
    // Only the first event counts: a key repeat and a letter are not back presses, so "panel"
    // appears once below.
    Feed({Key(SDLK_ESCAPE), Key(SDLK_ESCAPE, 1), Key(SDLK_a)});
    EXPECT_TRUE(got.empty());  // delivered on the main thread's next tick
    Step();
    EXPECT_EQ(got, std::vector<std::string>{"panel"});
    // With the newest listener removed, the next press reaches the older one; SDLK_AC_BACK acts
    // just as Escape does.
    back.Remove(panel);
    Feed({Key(SDLK_AC_BACK)});
    Step();
    EXPECT_EQ(got, (std::vector<std::string>{"panel", "home"}));
    // Still 1 from the start of the test: a press that a listener takes does not also reach the
    // fallback.
    EXPECT_EQ(unhandled, 1);
}

TEST_F(SdlInputTest, TextInputAndEditKeysGoToTheFocusedFieldInOrder) {
    std::vector<std::string> got;
    // This input has no scale set, so the press below arrives at 10,20 unchanged.
    input_ = std::make_unique<engine::input::SdlInput>(eng(), [&](const PointerEvent& e) {
        if (e.kind == PointerEventKind::Text)
            got.push_back("text " + e.text);
        else if (e.kind == PointerEventKind::EditKey)
            got.push_back(fmt::format("key {}", e.editKey));
        else
            got.push_back(Describe(e));
    });
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array, so it is copied in with its terminator. The
    // accented letter takes more than one byte in UTF-8 and must arrive whole.
    std::snprintf(typed.text.text, sizeof typed.text.text, "%s", "q\u00e9");
    input_->Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    input_->Handle(typed);
    input_->Handle(Key(SDLK_BACKSPACE));
    input_->Handle(Key(SDLK_LEFT));
    input_->Handle(Key(SDLK_RETURN));
    input_->Handle(Key(SDLK_a));  // a letter comes as text, not as a key
    using engine::ui::EditKey;
    // Return arrives as Submit, and typed text keeps its place between the press and the keys.
    EXPECT_EQ(got, (std::vector<std::string>{"press0 10,20", "text q\u00e9",
                                             fmt::format("key {}", static_cast<int>(EditKey::Backspace)),
                                             fmt::format("key {}", static_cast<int>(EditKey::Left)),
                                             fmt::format("key {}", static_cast<int>(EditKey::Submit))}));
}

}  // namespace
