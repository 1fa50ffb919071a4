#include "engine/ui/text.h"

#include <stdexcept>

#include <fmt/format.h>

namespace engine::ui {

void Text::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v.Field("text", text);
    v.Field("font", font);
    v.Field("fontSize", fontSize);
    if (fontSize <= 0) throw std::invalid_argument(fmt::format("Text fontSize {}: must be positive", fontSize));
}

}  // namespace engine::ui
