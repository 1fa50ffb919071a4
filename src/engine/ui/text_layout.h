#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/font_library.h"
#include "engine/ui/text.h"

namespace engine::ui {

// How a string is set in a box. Sizes are pixels.
struct TextLayoutSettings {
    int pixelSize = 14;
    glm::vec2 box{0.0f};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;      // break lines at the box's width
    bool truncate = true;  // drop the lines after the first that do not fit in the box's height
    float lineSpacing = 1.0f;
};

// A glyph's pen position on its baseline, pixels from the box's top-left corner, y down.
struct PlacedGlyph {
    int face = 0;
    std::uint32_t glyphId = 0;
    glm::vec2 pen{0.0f};
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    int lineCount = 0;
};

// Shapes each paragraph ("\n" ends one) and breaks it greedily: after spaces, and around Chinese
// and Japanese characters (not before closing punctuation); a word wider than the box is broken
// between its characters. Spaces at a line's end take no width.
TextLayout LayOutText(FontLibrary& fonts, std::string_view utf8, const TextLayoutSettings& settings);

}  // namespace engine::ui
