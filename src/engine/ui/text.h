#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/scene/registry.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

struct TextLayoutMemo;

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

// A label: its string, the font (asset address; empty is the default font) and size in reference
// units. Drawn in the Graphic colour, placed in its rect by `alignment` (centred unless a layout
// says otherwise: the game's labels are); lines wrap at the rect's width and lines below the rect
// are cut, unless the wrap modes let them overflow. With `bestFit` a text too long for its rect is
// set smaller, down to `minFontSize`. An `icon` (a name of IconNames) draws that icon instead of
// the text, its glyph centred on the alignment's point.
class Text : public Graphic {
public:
    LUMO_COMPONENT(Text)

    std::string text;
    std::string font;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    // Multiplies the font's line height.
    float lineSpacing = 1.0f;
    bool bestFit = false;
    int minFontSize = 10;
    std::string icon;

    void Fields(FieldVisitor& v) override;

    // Shrink-to-fit's last answer, so the search runs again only when the string, the box or the
    // size change.
    struct FitMemo {
        std::string text;
        glm::vec2 box{-1.0f};
        int pixelSize = 0, minPixelSize = 0, fitted = 0;
    };
    mutable FitMemo fitMemo;
    // The glyphs of the last drawing (see text_layout.h), so a label whose string, box and size
    // are unchanged is not shaped again each frame.
    mutable std::shared_ptr<TextLayoutMemo> layoutMemo;
};

}  // namespace engine::ui
