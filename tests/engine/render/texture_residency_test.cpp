#include "engine/render/texture_residency.h"

#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

// Frames of a renderer: each draws some pictures, then evicts; pictures that no longer exist are
// the test's to say.
class TextureResidencyTest : public ::testing::Test {
protected:
    static constexpr std::size_t kCover = 40'000;  // a list cover at the size it is drawn
    TextureResidency residency{120, 5 * kCover};
    std::uint64_t frame = 0;
    std::set<int> gone;
    std::vector<int> released;
    int ids[64] = {};

    const void* Key(int i) { return &ids[i]; }
    void Frame(const std::vector<int>& drawn, std::size_t bytes = kCover) {
        ++frame;
        for (int i : drawn) residency.Use(Key(i), bytes, frame);
        residency.Evict(
            frame, [&](const void* key) { return gone.count(static_cast<int>(static_cast<const int*>(key) - ids)) != 0; },
            [&](const void* key) { released.push_back(static_cast<int>(static_cast<const int*>(key) - ids)); });
    }
};

TEST_F(TextureResidencyTest, PicturesOnTheScreenStayHoweverLargeAndLong) {
    for (int f = 0; f < 500; ++f) Frame({0, 1, 2, 3, 4, 5, 6, 7}, 10 * kCover);
    EXPECT_TRUE(released.empty()) << "eight pictures drawn every frame, far over the idle bound";
    EXPECT_EQ(residency.count(), 8u);
    EXPECT_EQ(residency.idleBytes(frame), 0u);
}

TEST_F(TextureResidencyTest, APictureThatIsGoneIsReleasedAtOnceEvenIfDrawnThisFrame) {
    Frame({0, 1});
    gone.insert(1);
    Frame({0});
    EXPECT_EQ(released, std::vector<int>{1}) << "not kept the 120 frames an idle picture may stay";
    gone.insert(0);
    Frame({0});
    EXPECT_EQ(released, (std::vector<int>{1, 0}));
    EXPECT_EQ(residency.count(), 0u);
}

TEST_F(TextureResidencyTest, AnIdlePictureStaysUpToTheKeepFramesThenGoes) {
    Frame({0, 1});
    for (int f = 0; f < 120; ++f) Frame({0});
    EXPECT_TRUE(released.empty()) << "idle for 120 frames, still within the bound";
    Frame({1});
    for (int f = 0; f < 120; ++f) Frame({0});
    EXPECT_TRUE(released.empty()) << "drawn again: idle from then on";
    Frame({0});
    EXPECT_EQ(released, std::vector<int>{1});
}

// A flick through a long list: each frame a new cover comes on, the one at the far end goes off
// (still held by the cover cache). Copies idle past the grace stay within the bound, the longest
// idle going first; the ones on the screen and the ones just gone off are never released.
TEST_F(TextureResidencyTest, AFlickThroughALongListKeepsIdleCopiesWithinTheBoundOldestFirst) {
    constexpr int kShown = 8;
    constexpr int kGrace = static_cast<int>(TextureResidency::kGraceFrames);
    for (int top = 0; top + kShown <= 64; ++top) {
        std::vector<int> shown;
        for (int i = top; i < top + kShown; ++i) shown.push_back(i);
        Frame(shown);
        EXPECT_LE(residency.idleBytes(frame, TextureResidency::kGraceFrames), 5 * kCover);
        for (int i : shown) EXPECT_TRUE(residency.holds(Key(i))) << "cover " << i << " is on the screen";
        for (int i = std::max(0, top - kGrace); i < top; ++i) EXPECT_TRUE(residency.holds(Key(i))) << "just gone off: " << i;
    }
    ASSERT_EQ(released.size(), 64u - kShown - kGrace - 5u);
    EXPECT_TRUE(std::is_sorted(released.begin(), released.end())) << "the longest idle first";
    EXPECT_EQ(released.front(), 0);
    // The five that went off before the grace are still there: back up the list they are not
    // uploaded again.
    for (int i = 64 - kShown - kGrace - 5; i < 64 - kShown - kGrace; ++i) EXPECT_TRUE(residency.holds(Key(i))) << i;
}

// A large picture hidden for a few frames (a screen switching) is not uploaded again.
TEST_F(TextureResidencyTest, ALargePictureHiddenForAMomentStays) {
    Frame({0, 1});
    for (int f = 0; f < 10; ++f) Frame({1}, 100 * kCover);
    EXPECT_TRUE(released.empty()) << "picture 0 idle within the grace";
    Frame({0});
    for (int f = 0; f < 11; ++f) Frame({0});
    EXPECT_EQ(released, std::vector<int>{1}) << "idle past the grace and over the bound alone";
}

}  // namespace
}  // namespace engine
