#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// Standard Base64 with '=' padding.
std::string Base64Encode(std::span<const std::uint8_t> bytes);

// Strict: the length must be a multiple of four and every character from the alphabet, with at
// most two '=' at the end. Anything else throws std::invalid_argument (the text itself is not
// repeated, since it may be a secret).
std::vector<std::uint8_t> Base64Decode(std::string_view text);

}  // namespace lumo
