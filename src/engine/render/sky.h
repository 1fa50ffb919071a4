#pragma once

#include <glm/glm.hpp>

namespace engine {

// The backdrop behind everything: a vertical gradient from the camera's background colour overhead
// to a brighter glow at the horizon, multiplied by the tint (reflective stretches shift it).
struct Sky {
    static inline glm::vec3 horizon{39.0f / 255.0f, 10.0f / 255.0f, 78.0f / 255.0f};
    static inline glm::vec4 tint{1.0f};
};

}  // namespace engine
