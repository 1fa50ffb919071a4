#pragma once

#include <string>

#include "engine/scene/registry.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

// A label: its string, the font (asset address; empty is the default font) and size in reference
// units. Drawn in the Graphic colour.
class Text : public Graphic {
public:
    LUMO_COMPONENT(Text)

    std::string text;
    std::string font;
    int fontSize = 14;

    void Fields(FieldVisitor& v) override;
};

}  // namespace engine::ui
