/*
 * Turns pairs of hexadecimal digits into colour channels from 0 to 1 and rejects bad text with an
 * exception.
 */
#include "framework/core/color_util.h"

#include <stdexcept>
#include <string>

namespace framework {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 lies outside 0 to 15, so the caller can tell a bad character from the digit 0.
    return -1;
}

}  // namespace

engine::math::Color ColorUtil::HexToColor(std::string_view hex) {
    auto refuse = [&](const std::string& why) {
        return std::invalid_argument("HexToColor: '" + std::string(hex) + "' is not a colour: " + why);
    };
    if (hex.size() < 6) throw refuse("needs six hexadecimal digits RRGGBB");
    float channels[3];
    for (int i = 0; i < 3; ++i) {
        int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) throw refuse("'" + std::string(1, hex[hi < 0 ? 2 * i : 2 * i + 1]) + "' is not a hexadecimal digit");
        // "FF8000" gives 15 * 16 + 15 = 255, so 1.0, then 8 * 16 + 0 = 128, about 0.502, then 0.
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {channels[0], channels[1], channels[2], 1.0f};
}

}  // namespace framework
