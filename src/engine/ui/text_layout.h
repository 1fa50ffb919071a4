#pragma once

#include <cstdint>
#include <string>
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
    int face = -1;  // 0 or more: set in that face only (an icon)
    // Shrink to fit: when the text does not fit at pixelSize, the largest size down to this one
    // at which it does is taken (or this one, when none does). 0 keeps pixelSize.
    int minPixelSize = 0;

    bool operator==(const TextLayoutSettings&) const = default;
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
    int pixelSize = 0;  // the size set at (smaller than asked for when shrunk to fit)
    // Every line shown, none wider than the box, the lines' height within it, and no word broken
    // between its letters.
    bool fits = true;
};

// Shapes each paragraph ("\n" ends one) and breaks it greedily: after spaces, and around Chinese
// and Japanese characters (not before closing punctuation); a word wider than the box is broken
// between its characters. Spaces at a line's end take no width.
TextLayout LayOutText(FontLibrary& fonts, std::string_view utf8, const TextLayoutSettings& settings);

// A label's last layout and what it was made from: the library, the string and the settings.
struct TextLayoutMemo {
    std::uint64_t fonts = 0;  // FontLibrary::serial
    std::string text;
    TextLayoutSettings settings;
    TextLayout layout;
};

// How a label is set when drawn: its size, wrap modes, alignment and shrink-to-fit for a box of
// `boxPixels` at `pixelsPerUnit` screen pixels per canvas unit; an icon in the icon font.
TextLayoutSettings LayoutSettingsFor(const Text& text, FontLibrary& fonts, glm::vec2 boxPixels, float pixelsPerUnit);
// What a label draws: its icon's character (UTF-8), else its text. The second form reuses `out`.
std::string DrawnString(const Text& text);
void DrawnString(const Text& text, std::string& out);

}  // namespace engine::ui
