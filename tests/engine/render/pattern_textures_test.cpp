#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/pattern_textures.h"

namespace {

// Width in texels of the bright text inside a sign's frame.
int TextWidth(const engine::Texture& t) {
    const int frame = 4;
    int lo = t.width(), hi = -1;
    for (int y = frame; y < t.height() - frame; ++y)
        for (int x = frame; x < t.width() - frame; ++x)
            if (t.rgba()[static_cast<std::size_t>((y * t.width() + x) * 4)] > 200) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return hi < lo ? 0 : hi - lo + 1;
}

// The progress markers' signs show the number their name ends with: each sign differs from the
// others, and a three-digit number takes more room than a two-digit one.
TEST(PatternTextures, PercentSignsShowTheirOwnNumber) {
    const std::vector<std::string> names = {"Percent_25", "Percent_50", "Percent_75", "Percent_100"};
    std::vector<std::vector<std::uint8_t>> seen;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto t = engine::PatternTexture(name);
        ASSERT_NE(t, nullptr);
        EXPECT_GT(TextWidth(*t), 0);
        for (const auto& other : seen) EXPECT_NE(t->rgba(), other);
        seen.push_back(t->rgba());
    }
    EXPECT_GT(TextWidth(*engine::PatternTexture("Percent_100")), TextWidth(*engine::PatternTexture("Percent_25")));
    EXPECT_EQ(engine::PatternTexture("runner_body"), nullptr);
}

}  // namespace
