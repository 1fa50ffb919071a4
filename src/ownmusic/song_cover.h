#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumo::ownmusic {

// Cover art in the look of the bundled songs: a neon sun over a grid on deep purple, rings and
// shapes in cyan, yellow and magenta, all placed from `seed`. RGB pixels, `size` square; the same
// seed and size always give the same pixels. Throws std::invalid_argument for a size below 1.
std::vector<std::uint8_t> DrawCover(std::uint64_t seed, int size);

// The same as a JPEG file's bytes (quality 88).
std::vector<std::uint8_t> CoverJpeg(std::uint64_t seed, int size);

// The seed of a song's generated cover, from its identifier.
std::uint64_t CoverSeed(std::string_view songId);

// The side of the covers made for imported songs: larger than any place the game draws one.
inline constexpr int kOwnCoverSize = 512;

}  // namespace lumo::ownmusic
