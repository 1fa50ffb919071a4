/*
 * Builds a complete WAV file in memory from float samples. The sample bytes go into a buffer of
 * their own first, because the sizes written ahead of them depend on how many there are.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine::test {

// Low byte first, as WAV wants, whatever the host's byte order.
inline void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, static_cast<std::uint16_t>(v));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}
inline void PutTag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A WAV file: 16-bit PCM (format 1) or 32-bit float (format 3), with an extra chunk before
// the data as real files often have.
inline std::vector<std::uint8_t> MakeWav(const std::vector<float>& samples, int channels, int rate, bool asFloat) {
    const std::uint16_t bits = asFloat ? 32 : 16;
    std::vector<std::uint8_t> data;
    for (float s : samples) {
        if (asFloat) {
            std::uint32_t u;
            // Copies the bits unchanged, so a float sample survives exactly.
            std::memcpy(&u, &s, 4);
            Put32(data, u);
        } else {
            // 1.0 becomes 32767 and -1.0 becomes -32767; samples must lie within that range, as
            // nothing clamps them.
            Put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0f))));
        }
    }
    std::vector<std::uint8_t> b;
    PutTag(b, "RIFF");
    // "WAVE" 4, format chunk 8 + 16, LIST 8 + 4 with its padding, data header 8: two mono 16-bit
    // samples give 48 + 4 = 52.
    Put32(b, static_cast<std::uint32_t>(4 + 24 + 12 + 8 + data.size()));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, asFloat ? 3 : 1);
    Put16(b, static_cast<std::uint16_t>(channels));
    Put32(b, static_cast<std::uint32_t>(rate));
    Put32(b, static_cast<std::uint32_t>(rate * channels * bits / 8));
    Put16(b, static_cast<std::uint16_t>(channels * bits / 8));
    Put16(b, bits);
    PutTag(b, "LIST");
    Put32(b, 3);  // odd size: padded to 4
    b.insert(b.end(), {'a', 'b', 'c', 0});
    PutTag(b, "data");
    Put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

}  // namespace engine::test
