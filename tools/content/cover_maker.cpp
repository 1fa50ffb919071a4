#include "content/cover_maker.h"

#include <stdexcept>

#include "ownmusic/song_cover.h"

namespace lumo::content {

namespace {
// The bundled covers' seeds, as they have always been drawn.
std::uint64_t Seed(const SongRecipe& recipe) { return recipe.seed * 0x9E37u + 5u; }
}  // namespace

std::vector<std::uint8_t> DrawCover(const SongRecipe& recipe) { return ownmusic::DrawCover(Seed(recipe), kCoverSize); }

std::vector<std::uint8_t> CoverJpeg(const SongRecipe& recipe) {
    try {
        return ownmusic::CoverJpeg(Seed(recipe), kCoverSize);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("cannot encode the cover of " + recipe.id);
    }
}

}  // namespace lumo::content
