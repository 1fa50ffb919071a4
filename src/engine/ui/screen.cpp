/*
 * Replaces the shared screen size only after both sides are checked; the negated comparisons
 * refuse NaN too.
 */
#include "engine/ui/screen.h"

#include <stdexcept>

#include <fmt/format.h>

namespace engine::ui {

void Screen::SetSize(glm::vec2 pixels) {
    if (!(pixels.x > 0.0f) || !(pixels.y > 0.0f))
        throw std::invalid_argument(fmt::format("screen size {}x{}: both sides must be positive", pixels.x, pixels.y));
    size_ = pixels;
}

}  // namespace engine::ui
