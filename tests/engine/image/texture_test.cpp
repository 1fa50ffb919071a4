/*
 * Checks Texture with pictures small enough to work out by hand. Two tests write a PNG to the
 * temporary directory, read its bytes back and decode them, at full size or shrunk on the way; the
 * others cover refused input and the averaging that shrinking does.
 */
#include "engine/image/image_error.h"
#include "engine/image/texture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/assets/asset_error.h"

namespace engine {
namespace {

TEST(Texture, PngRoundTripKeepsEveryPixel) {
    std::vector<std::uint8_t> rgba;
    // Red climbs from 0 to 200 in steps of 40, so a swapped pixel or row shows; alpha 200 shows
    // whether transparency is kept.
    for (int i = 0; i < 3 * 2; ++i) rgba.insert(rgba.end(), {std::uint8_t(i * 40), 7, std::uint8_t(255 - i), 200});
    const Texture original("t", 3, 2, rgba);
    const auto path = (std::filesystem::temp_directory_path() / "lumo_texture_test.png").string();
    original.WritePng(path);
    // Binary mode, since newline translation on some platforms would damage the PNG.
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto decoded = Texture::Decode(bytes, "t", path);
    EXPECT_EQ(decoded->width(), 3);
    EXPECT_EQ(decoded->height(), 2);
    EXPECT_EQ(decoded->rgba(), rgba);
    std::filesystem::remove(path);
}

// Shrinking while decoding gives exactly the picture decoding and then shrinking gives.
TEST(Texture, ADecodeShrunkToASideIsTheDecodedPictureShrunk) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 7 * 5; ++i) rgba.insert(rgba.end(), {std::uint8_t(i * 7), std::uint8_t(i * 3), 90, 255});
    const Texture original("t", 7, 5, rgba);
    const auto path = (std::filesystem::temp_directory_path() / "lumo_texture_shrink_test.png").string();
    original.WritePng(path);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // The file can go before decoding: Decode works from the bytes, and the path only names their
    // source.
    std::filesystem::remove(path);
    // For a longer side of 7, the values 0, 7 and 20 leave the size alone, while 1, 3 and 6
    // shrink; 3 and 6 do not divide 7, so spans are uneven.
    for (int side : {0, 1, 3, 6, 7, 20}) {
        const auto whole = Texture::Decode(bytes, "t", path)->Shrunk(side);
        const auto direct = Texture::Decode(bytes, "t", path, side);
        EXPECT_EQ(direct->width(), whole->width()) << side;
        EXPECT_EQ(direct->height(), whole->height()) << side;
        EXPECT_EQ(direct->rgba(), whole->rgba()) << side;
    }
}

TEST(Texture, RefusesBytesThatAreNotAPictureNamingTheSource) {
    const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'g'};
    try {
        Texture::Decode(junk, "cover", "Music/song1.jpg");
        FAIL() << "junk decoded";
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("Music/song1.jpg"), std::string::npos) << e.what();
    }
    // 2 x 2 pixels of four bytes need 16, so 15 is one byte short.
    EXPECT_THROW(Texture("t", 2, 2, std::vector<std::uint8_t>(15)), std::invalid_argument);
}

TEST(Texture, ShrinksToItsLongerSideByAveragingThePixelsItCovers) {
    // 4 x 2: left half black, right half white, one red pixel in the top-left corner.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t v = x < 2 ? 0 : 255;
            rgba.insert(rgba.end(), {v, v, v, 255});
        }
    rgba[0] = 200;
    // Shared, because the checks for sides 4 and 0 compare pointers: Shrunk must return this very
    // object there, not an equal copy.
    auto picture = std::make_shared<Texture>("cover", 4, 2, rgba);
    auto half = picture->Shrunk(2);
    ASSERT_EQ(half->width(), 2);
    ASSERT_EQ(half->height(), 1);
    EXPECT_EQ(half->name(), "cover");
    // Each result pixel covers a 2 x 2 block: red on the left is (200 + 0 + 0 + 0) / 4 = 50, and
    // the white block stays 255.
    EXPECT_EQ(half->rgba(), (std::vector<std::uint8_t>{50, 0, 0, 255, 255, 255, 255, 255}));
    EXPECT_EQ(picture->Shrunk(4), picture) << "no larger than asked: the picture itself";
    EXPECT_EQ(picture->Shrunk(0), picture);
    auto odd = picture->Shrunk(3);  // 4 x 2 to 3 x 1: uneven spans still cover every pixel
    EXPECT_EQ(odd->width(), 3);
    // 2 × 3 / 4 is 1.5, and the height comes out as 1.
    EXPECT_EQ(odd->height(), 1);
}

}  // namespace
}  // namespace engine
