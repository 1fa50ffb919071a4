/*
 * Pairs each effect's enum value with its clip name in one table that serves lookups in both
 * directions.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace lumo {

// The sound effects. Each effect's clip carries exactly the member's name.
enum class SoundNames { AddScore = 0, GetDiamond = 1, Button = 2, ShowStar = 3, TimeCunt = 4 };

// Indexed by enum value, so the order must follow SoundNames: GetDiamond is 1 and reads the second
// entry.
inline constexpr std::array<std::string_view, 5> kSoundNameTexts = {"AddScore", "GetDiamond", "Button", "ShowStar",
                                                                    "TimeCunt"};

constexpr std::string_view SoundNameText(SoundNames name) { return kSoundNameTexts[static_cast<int>(name)]; }

// Matches whole names, case included; other text gives nullopt.
constexpr std::optional<SoundNames> ParseSoundName(std::string_view text) {
    for (std::size_t i = 0; i < kSoundNameTexts.size(); ++i)
        if (kSoundNameTexts[i] == text) return static_cast<SoundNames>(i);
    return std::nullopt;
}

}  // namespace lumo
