#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <glm/glm.hpp>

struct SDL_Window;

namespace engine {

// No window could be opened: no display, or no GL context on it.
class NoDisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The desktop window with its GL context: OpenGL 3.3 core where the driver has it, else OpenGL ES
// 3.0 (or ES first when asked), vsync on when the driver allows it. The context is current on the creating thread.
class Window {
public:
    struct Options {
        std::string title = "Lumo";
        int width = 540;  // portrait, half the phone reference resolution
        int height = 960;
        bool fullscreen = false;
        bool hidden = false;
        bool gles = false;  // ask for OpenGL ES 3.0 first, as on phones
    };

    // Throws NoDisplayError with SDL's reason when no display or no GL context can be had.
    static std::unique_ptr<Window> Open(const Options& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool gles() const { return gles_; }
    bool vsync() const { return vsync_; }
    // Size in pixels of what is drawn (larger than the window's size on high-density displays).
    glm::ivec2 drawableSize() const;
    // Window coordinates (as mouse events report them) per drawable pixel.
    glm::vec2 pixelsPerPoint() const;
    std::string rendererName() const;
    std::string videoDriver() const;
    SDL_Window* sdl() const { return window_; }

    void Swap();

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = false;
    bool vsync_ = false;
};

// "540x960" → {540, 960}; throws std::invalid_argument naming the text unless both sides are whole
// numbers from 64 to 16384.
glm::ivec2 ParseWindowSize(const std::string& text);

}  // namespace engine
