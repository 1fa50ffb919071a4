#pragma once

#include <string_view>

#include "engine/math/math.h"

namespace framework {

class ColorUtil {
public:
    // "RRGGBB" (no leading '#') to an opaque colour; characters after the sixth are ignored.
    // Throws std::invalid_argument naming the text when it is shorter or holds a non-hex digit.
    static engine::math::Color HexToColor(std::string_view hex);
};

}  // namespace framework
