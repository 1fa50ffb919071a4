/*
 * Maps icon names to characters of the icon font through one constant table. A compile-time check
 * proves the table's order and range, and lookup relies on that order to search by halving instead
 * of scanning. Nothing is built at run time, so the functions need no set-up call and the span
 * handed out stays valid for the whole program.
 */
#include "engine/ui/icons.h"

#include <algorithm>
#include <array>

namespace engine::ui {

namespace {

// The icon font's names and characters (its private-use code points), in name order.
constexpr std::array kIcons = {
    IconName{"arrow-left", 0xF060},    IconName{"arrow-right", 0xF061},   IconName{"backward", 0xF04A},
    IconName{"bars", 0xF0C9},          IconName{"bell", 0xF0A2},          IconName{"bolt", 0xF0E7},
    IconName{"check", 0xF00C},         IconName{"chevron-left", 0xF053},  IconName{"chevron-right", 0xF054},
    IconName{"circle", 0xF111},        IconName{"circle-o", 0xF10C},      IconName{"circle-o-notch", 0xF1CE},
    IconName{"clock-o", 0xF017},       IconName{"cog", 0xF013},           IconName{"diamond", 0xF219},
    IconName{"eye", 0xF06E},           IconName{"film", 0xF008},          IconName{"fire", 0xF06D},
    IconName{"flag", 0xF024},          IconName{"forward", 0xF04E},       IconName{"gamepad", 0xF11B},
    IconName{"gift", 0xF06B},          IconName{"hand-pointer-o", 0xF25A}, IconName{"headphones", 0xF025},
    IconName{"heart", 0xF004},         IconName{"heart-o", 0xF08A},       IconName{"home", 0xF015},
    IconName{"info", 0xF129},          IconName{"lock", 0xF023},          IconName{"magic", 0xF0D0},
    IconName{"minus", 0xF068},         IconName{"music", 0xF001},         IconName{"paint-brush", 0xF1FC},
    IconName{"pause", 0xF04C},         IconName{"play", 0xF04B},          IconName{"play-circle", 0xF144},
    IconName{"plus", 0xF067},          IconName{"question", 0xF128},      IconName{"refresh", 0xF021},
    IconName{"repeat", 0xF01E},        IconName{"rocket", 0xF135},        IconName{"shopping-cart", 0xF07A},
    IconName{"signal", 0xF012},        IconName{"sliders", 0xF1DE},       IconName{"spinner", 0xF110},
    IconName{"star", 0xF005},          IconName{"star-half-o", 0xF123},   IconName{"star-o", 0xF006},
    IconName{"step-forward", 0xF051},  IconName{"stop", 0xF04D},          IconName{"tachometer", 0xF0E4},
    IconName{"th-large", 0xF009},      IconName{"times", 0xF00D},         IconName{"trophy", 0xF091},
    IconName{"undo", 0xF0E2},          IconName{"unlock", 0xF09C},        IconName{"user", 0xF007},
    IconName{"video-camera", 0xF03D},  IconName{"volume-off", 0xF026},    IconName{"volume-up", 0xF028},
};

// Strict less-than between neighbours refuses duplicates as well as misplaced names: a second
// "bell" after "bell" fails. The second loop keeps code points within U+E000 to U+F8FF, the
// private-use area of the basic plane.
constexpr bool Sorted() {
    for (std::size_t i = 1; i < kIcons.size(); ++i)
        if (!(kIcons[i - 1].name < kIcons[i].name)) return false;
    for (const IconName& icon : kIcons)
        if (icon.codePoint < 0xE000 || icon.codePoint > 0xF8FF) return false;
    return true;
}
static_assert(Sorted(), "icon names are kept in order, once each, on private-use characters");

}  // namespace

std::span<const IconName> IconNames() { return kIcons; }

std::optional<char32_t> IconCodePoint(std::string_view name) {
    // Finds the first name not less than the one asked for, which need not be equal, so the names
    // are compared again: "hear" lands on "heart" and yields nothing. A name that sorts after
    // "volume-up" lands on the end, which must be tested before it is dereferenced.
    const auto it = std::lower_bound(kIcons.begin(), kIcons.end(), name,
                                     [](const IconName& icon, std::string_view n) { return icon.name < n; });
    if (it == kIcons.end() || it->name != name) return std::nullopt;
    return it->codePoint;
}

}  // namespace engine::ui
