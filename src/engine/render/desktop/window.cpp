/*
 * Opens an SDL window together with a GL context and answers questions about the pair. Opening
 * runs in a fixed order: hints, video subsystem, framebuffer attributes, window, context, swap
 * interval, because each step reads what the earlier ones set. The size and name queries ask SDL
 * or GL afresh on each call, so they follow a resize. A separate parser turns a WIDTHxHEIGHT text
 * into a checked size.
 */
#include "engine/render/desktop/window.h"

#include <charconv>
#include <stdexcept>

#include <SDL.h>
#include <epoxy/gl.h>

namespace engine {

namespace {

// SDL keeps GL attributes between calls, so all three are set for each attempt and none carries
// over from a failed one. Returns null when the driver refuses.
SDL_GLContext TryContext(SDL_Window* w, int profile, int major, int minor) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    return SDL_GL_CreateContext(w);
}

}  // namespace

std::unique_ptr<Window> Window::Open(const Options& options) {
    // Only a window someone can see: SDL would otherwise fall back to an offscreen surface when
    // the display is unreachable. SDL_VIDEODRIVER still picks any driver on purpose.
    if (!SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    // SIGINT and SIGTERM are the game's to handle (SDL would turn them into a quit event).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Throwing here skips the destructor, as no Window exists yet.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw NoDisplayError(std::string("no display: ") + SDL_GetError());
    std::unique_ptr<Window> win(new Window());
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    // The GL profile is fixed when the window is made on some drivers, so ask before creating it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        options.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    win->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options.width, options.height, flags);
    if (!win->window_) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw NoDisplayError("cannot open a window: " + why);
    }
    // Two attempts at most: ES 3.0 then core 3.3 when ES was asked for, otherwise core 3.3 then ES
    // 3.0. gles_ records which one succeeded, not which was requested.
    SDL_GLContext ctx = nullptr;
    if (options.gles) {
        ctx = TryContext(win->window_, SDL_GL_CONTEXT_PROFILE_ES, 3, 0);
        win->gles_ = ctx != nullptr;
    }
    if (!ctx) {
        ctx = TryContext(win->window_, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3);
        win->gles_ = false;
    }
    if (!ctx && !options.gles) {
        ctx = TryContext(win->window_, SDL_GL_CONTEXT_PROFILE_ES, 3, 0);
        win->gles_ = ctx != nullptr;
    }
    if (!ctx) throw NoDisplayError(std::string("no OpenGL 3.3 or OpenGL ES 3.0 context: ") + SDL_GetError());
    win->context_ = ctx;
    SDL_GL_MakeCurrent(win->window_, ctx);
    // The swap interval applies to the current context, so this has to follow SDL_GL_MakeCurrent.
    // Zero means SDL accepted it.
    win->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    return win;
}

// The context goes before its window, and both before video shuts down. The null checks cover an
// Open that failed part way.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

// Drawable pixels divided by window units, per axis: a 540-wide window with a 1080-pixel drawable
// gives 2. A window without area gives 1, avoiding a division by zero.
glm::vec2 Window::pixelsPerPoint() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const glm::ivec2 d = drawableSize();
    if (w <= 0 || h <= 0) return glm::vec2(1.0f);
    return {static_cast<float>(d.x) / static_cast<float>(w), static_cast<float>(d.y) / static_cast<float>(h)};
}

std::string Window::videoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "?";
}

// Needs the context to be current; a null string from GL becomes "?".
std::string Window::rendererName() const {
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(r ? r : "?") + ", " + (v ? v : "?");
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

glm::ivec2 ParseWindowSize(const std::string& text) {
    const auto bad = [&] {
        return std::invalid_argument("window size \"" + text + "\" is not WIDTHxHEIGHT with sides from 64 to 16384");
    };
    const auto x = text.find('x');
    if (x == std::string::npos) throw bad();
    int w = 0, h = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars stops at the first character that is not part of the number, so both end pointers
    // must match exactly. "540x960" splits at index 3 into 540 and 960, while "540x960x2" stops at
    // the second x and is refused. Negative numbers parse but fail the range check below.
    auto [p1, e1] = std::from_chars(begin, begin + x, w);
    auto [p2, e2] = std::from_chars(begin + x + 1, end, h);
    if (e1 != std::errc() || p1 != begin + x || e2 != std::errc() || p2 != end || x == 0) throw bad();
    if (w < 64 || h < 64 || w > 16384 || h > 16384) throw bad();
    return {w, h};
}

}  // namespace engine
