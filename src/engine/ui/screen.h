#pragma once

#include <glm/glm.hpp>

namespace engine::ui {

// Size of the screen (window or phone display) in pixels. Screen positions are pixels with the
// origin at the top-left corner and y growing downwards, as touch and mouse coordinates arrive.
class Screen {
public:
    static constexpr glm::vec2 kDefaultSize{1080.0f, 1920.0f};

    static glm::vec2 size() { return size_; }
    // Throws std::invalid_argument unless both sides are positive.
    static void SetSize(glm::vec2 pixels);
    static void Reset() { size_ = kDefaultSize; }

private:
    static inline glm::vec2 size_ = kDefaultSize;
};

}  // namespace engine::ui
