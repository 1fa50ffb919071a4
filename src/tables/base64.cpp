/*
 * Converts between raw bytes and Base64 text. Decoding looks each character up in a table built at
 * compile time from the alphabet, gathers four 6-bit values into one 24-bit number and cuts that
 * into up to three bytes, throwing at the first fault it meets. Encoding runs the other way,
 * reading the same alphabet directly, and fills an incomplete last group with '='.
 */
#include "tables/base64.h"

#include <array>
#include <cstdint>

#include <fmt/format.h>

namespace lumo {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
    std::array<std::int8_t, 256> t{};
    // 0 is the value of 'A', so -1 has to mark the bytes outside the alphabet.
    for (auto& v : t) v = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return t;
}
constexpr auto kDecode = MakeDecodeTable();

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

std::string DecodeBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t quad = 0;
    int inQuad = 0;
    int padding = 0;
    std::size_t symbols = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (IsSpace(c)) continue;
        ++symbols;
        if (c == '=') {
            // Padding can only take the third or fourth place of a group, because a single byte
            // already needs two symbols.
            if (inQuad < 2) throw Base64Error(fmt::format("Base64: padding at offset {} is out of place", i));
            ++padding;
            quad <<= 6;
            ++inQuad;
        } else {
            // char may be signed; the cast keeps bytes from 0x80 up from becoming negative
            // indexes.
            std::int8_t v = kDecode[static_cast<unsigned char>(c)];
            if (v < 0)
                throw Base64Error(fmt::format("Base64: character 0x{:02x} at offset {} is not in the alphabet",
                                              static_cast<unsigned char>(c), i));
            if (padding > 0) throw Base64Error(fmt::format("Base64: data after padding at offset {}", i));
            quad = (quad << 6) | static_cast<std::uint32_t>(v);
            ++inQuad;
        }
        if (inQuad == 4) {
            out.push_back(static_cast<char>((quad >> 16) & 0xFF));
            // The padding count is the number of bytes to drop: "TWE=" makes quad 0x4D6100 with
            // padding 1, so 0x4D and 0x61 are written and the low byte is not.
            if (padding < 2) out.push_back(static_cast<char>((quad >> 8) & 0xFF));
            if (padding < 1) out.push_back(static_cast<char>(quad & 0xFF));
            quad = 0;
            inQuad = 0;
            if (padding > 0) padding = 3;  // nothing may follow a padded group
        }
    }
    if (inQuad != 0)
        throw Base64Error(fmt::format("Base64: {} characters is not a multiple of four", symbols));
    return out;
}

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                          static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    std::size_t rest = bytes.size() - i;
    // One left-over byte 0x4D gives n = 0x4D0000, whose top two 6-bit parts are 19 and 16, so the
    // group is written as "TQ==".
    if (rest > 0) {
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

}  // namespace lumo
