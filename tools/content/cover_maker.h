#pragma once

#include <cstdint>
#include <vector>

#include "content/song_catalog.h"

namespace lumo::content {

inline constexpr int kCoverSize = 1024;

// The song's cover art as RGB pixels, kCoverSize square: a neon sun over a grid on deep purple,
// rings and shapes in cyan, yellow and magenta placed from the song's seed.
std::vector<std::uint8_t> DrawCover(const SongRecipe& recipe);

// The pixels as a JPEG file's bytes.
std::vector<std::uint8_t> CoverJpeg(const SongRecipe& recipe);

}  // namespace lumo::content
