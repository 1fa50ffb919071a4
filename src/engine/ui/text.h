#pragma once

#include <string>

#include "engine/scene/registry.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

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
// are cut, unless the wrap modes let them overflow.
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

    void Fields(FieldVisitor& v) override;
};

}  // namespace engine::ui
