/*
 * Checks the way from UTF-8 text to pixels: Shape picks a face and glyph id for the characters,
 * Glyph rasterises that pair at a size into a shared atlas, and LayOutText builds on both. The
 * expected counts and names hold only where the system fonts are installed. Failure cases cover
 * missing font files and malformed bytes.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/ui/font_library.h"
#include "engine/ui/text_layout.h"

namespace {

using engine::ui::FontLibrary;

TEST(FontLibraryTest, ShapesEachScriptWithTheFontThatHasIt) {
    FontLibrary& fonts = FontLibrary::Default();
    ASSERT_FALSE(fonts.empty());
    struct Case {
        std::string text;
        std::size_t glyphs;
        std::string font;
    };
    for (const Case& c : {Case{"重新加载歌单", 6, "WenQuanYi Micro Hei"}, Case{"Reload", 6, "DejaVu Sans"}}) {
        const auto shaped = fonts.Shape(c.text, 32);
        ASSERT_EQ(shaped.size(), c.glyphs) << c.text;
        for (const auto& g : shaped) {
            // Glyph id 0 is a font's "missing character" box, so a non-zero id shows that the
            // chosen face really has the character.
            EXPECT_NE(g.glyphId, 0u) << c.text << " at byte " << g.cluster;
            EXPECT_GT(g.xAdvance, 0.0f) << c.text << " at byte " << g.cluster;
            EXPECT_EQ(fonts.faceName(g.face), c.font) << c.text << " at byte " << g.cluster;
        }
    }

    // Mixed: the Latin word and its trailing space stay in the Latin font, the Chinese falls through.
    const auto mixed = fonts.Shape("Play 歌单", 32);
    ASSERT_EQ(mixed.size(), 7u);
    EXPECT_EQ(fonts.faceName(mixed[4].face), "DejaVu Sans");
    EXPECT_EQ(fonts.faceName(mixed[5].face), "WenQuanYi Micro Hei");
    // Clusters are byte offsets, not character counts: "Play " takes 5 bytes and each Chinese
    // character 3, so the two start at 5 and 8.
    EXPECT_EQ(mixed[5].cluster, 5u);
    EXPECT_EQ(mixed[6].cluster, 8u);

    // A bigger size gives wider advances.
    EXPECT_GT(fonts.Shape("W", 64)[0].xAdvance, fonts.Shape("W", 32)[0].xAdvance * 1.8f);
}

TEST(FontLibraryTest, GlyphsLandInTheAtlasWhichGrowsKeepingThem) {
    // A library of its own, so glyphs rasterised through Default() elsewhere cannot affect the
    // atlas growth tested here.
    FontLibrary fonts(FontLibrary::SystemFonts());
    ASSERT_EQ(fonts.faceCount(), 3) << "two text fonts and the icon font";
    const auto shaped = fonts.Shape("歌", 48);
    ASSERT_EQ(shaped.size(), 1u);
    const auto* g = fonts.Glyph(shaped[0].face, shaped[0].glyphId, 48);
    ASSERT_NE(g, nullptr);
    EXPECT_GT(g->size.x, 20);
    EXPECT_GT(g->size.y, 20);
    // Sums the alpha bytes (offset 3 of 4 per pixel) over the glyph's rectangle, as a fingerprint
    // to compare before and after growth.
    auto coverage = [&](const engine::Texture& t, const engine::ui::AtlasGlyph& a) {
        int sum = 0;
        for (int y = 0; y < a.size.y; ++y)
            for (int x = 0; x < a.size.x; ++x)
                sum += t.rgba()[((a.pos.y + y) * t.width() + a.pos.x + x) * 4 + 3];
        return sum;
    };
    const int before = coverage(*fonts.atlas(), *g);
    EXPECT_GT(before, 0);
    EXPECT_EQ(fonts.Glyph(shaped[0].face, shaped[0].glyphId, 48), g) << "rasterised once";
    // A space has no ink and so no atlas entry; callers must take null as "nothing to draw".
    EXPECT_EQ(fonts.Glyph(fonts.Shape(" ", 48)[0].face, fonts.Shape(" ", 48)[0].glyphId, 48), nullptr);

    // Enough large glyphs to outgrow the first atlas.
    const auto first = fonts.atlas();
    const auto many = fonts.Shape("重新加载歌单的时候请稍等一下我们正在为你准备新的音乐和关卡内容", 120);
    for (const auto& s : many) ASSERT_NE(fonts.Glyph(s.face, s.glyphId, 120), nullptr);
    // Growth swaps in another texture, so users must ask atlas() again. The pointer g is still
    // read afterwards: glyph entries have to stay valid while others are added.
    ASSERT_NE(fonts.atlas(), first);
    EXPECT_GT(fonts.atlas()->height(), first->height());
    EXPECT_EQ(coverage(*fonts.atlas(), *g), before) << "the grown atlas keeps earlier glyphs in place";
}

TEST(FontLibraryTest, MissingFontsLeaveAnEmptyLibraryThatDrawsNothing) {
    FontLibrary fonts({{"Nowhere Sans", "/nonexistent/nowhere.ttf", 0}});
    EXPECT_TRUE(fonts.empty());
    EXPECT_TRUE(fonts.Shape("Reload 重新加载", 32).empty());
    EXPECT_EQ(fonts.Glyph(0, 1, 32), nullptr);
    EXPECT_TRUE(engine::ui::LayOutText(fonts, "Reload", {}).glyphs.empty());

    // A missing first font leaves the rest working.
    FontLibrary partial({{"Nowhere Sans", "/nonexistent/nowhere.ttf", 0}, FontLibrary::SystemFonts()[1]});
    ASSERT_EQ(partial.faceCount(), 1);
    EXPECT_EQ(partial.Shape("Reload", 32).size(), 6u);
}

TEST(FontLibraryTest, MalformedUtf8ReadsAsReplacementCharacters) {
    // Bytes by offset: a at 0, a stray ff at 1, the three bytes of 歌 from 2, c0 and af at 5 and 6,
    // z at 7. The overlong pair gives one replacement per byte, hence six entries.
    const auto cps = engine::ui::DecodeUtf8("a\xff\xe6\xad\x8c\xc0\xafz");
    ASSERT_EQ(cps.size(), 6u);
    EXPECT_EQ(cps[0].second, U'a');
    EXPECT_EQ(cps[1].second, U'\uFFFD');
    EXPECT_EQ(cps[2], (std::pair<std::uint32_t, char32_t>{2, U'歌'}));
    EXPECT_EQ(cps[3].second, U'\uFFFD') << "overlong form";
    EXPECT_EQ(cps[4].second, U'\uFFFD');
    EXPECT_EQ(cps[5], (std::pair<std::uint32_t, char32_t>{7, U'z'}));
}

}  // namespace
