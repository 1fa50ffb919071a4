/*
 * Hands a label's settings to a field visitor, those of the Graphic base first, and checks each
 * limited one right after its visit, throwing std::invalid_argument on a bad value.
 */
#include "engine/ui/text.h"

#include <stdexcept>

#include <fmt/format.h>

#include "engine/ui/icons.h"

namespace engine::ui {

namespace {

template <class E>
void EnumField(FieldVisitor& v, const char* name, E& value, int last, const char* meaning) {
    // The visitor works on an int copy of the enum, so a number outside 0 to `last` throws before
    // it can reach `value`.
    int i = static_cast<int>(value);
    v.Field(name, i);
    if (i < 0 || i > last) throw std::invalid_argument(fmt::format("Text {} {}: must be {}", name, i, meaning));
    value = static_cast<E>(i);
}

}  // namespace

void Text::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v.Field("text", text);
    v.Field("font", font);
    v.Field("fontSize", fontSize);
    if (fontSize <= 0) throw std::invalid_argument(fmt::format("Text fontSize {}: must be positive", fontSize));
    EnumField(v, "alignment", alignment, 8, "0 (upper left) to 8 (lower right)");
    EnumField(v, "horizontalOverflow", horizontalOverflow, 1, "0 (wrap) or 1 (overflow)");
    EnumField(v, "verticalOverflow", verticalOverflow, 1, "0 (truncate) or 1 (overflow)");
    v.Field("lineSpacing", lineSpacing);
    // The negated test also refuses NaN, which `lineSpacing <= 0.0f` would let through.
    if (!(lineSpacing > 0.0f))
        throw std::invalid_argument(fmt::format("Text lineSpacing {}: must be positive", lineSpacing));
    v.Field("bestFit", bestFit);
    v.Field("minFontSize", minFontSize);
    if (minFontSize <= 0) throw std::invalid_argument(fmt::format("Text minFontSize {}: must be positive", minFontSize));
    v.Field("icon", icon);
    // An empty name means the label draws its text, so only a non-empty one is looked up.
    if (!icon.empty() && !IconCodePoint(icon))
        throw std::invalid_argument(fmt::format("Text icon \"{}\": no icon of that name (see IconNames)", icon));
}

}  // namespace engine::ui
