#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace engine::ui {

// The font interface icons are drawn with (Debian's fonts-fork-awesome), by its face name in
// FontLibrary::SystemFonts.
inline constexpr std::string_view kIconFontName = "Fork Awesome";

struct IconName {
    std::string_view name;
    char32_t codePoint;
};

// Every icon a template can name, by the icon font's own names ("heart", "lock", "chevron-left").
std::span<const IconName> IconNames();
// The icon's character in the icon font; nothing for a name the table does not hold.
std::optional<char32_t> IconCodePoint(std::string_view name);

}  // namespace engine::ui
