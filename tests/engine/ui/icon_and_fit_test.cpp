/*
 * Covers icons and text fitting from the name table up to drawn quads. Icon names are resolved to
 * code points of a separate icon face, which is used only when asked for by face. Templates are
 * read with NodeFromJson, drawing is checked by collecting the scene into a CanvasDrawList without
 * stepping the engine, and fitting is checked on LayOutText alone, so a failure shows at which
 * level it starts.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_error.h"
#include "engine/assets/node_json.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_draw_list.h"
#include "engine/ui/font_library.h"
#include "engine/ui/icons.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "test_support.h"

namespace {

using engine::ui::FontLibrary;
using engine::ui::IconCodePoint;
using engine::ui::LayOutText;
using engine::ui::TextLayoutSettings;

TEST(Icons, ReadableNamesMapToGlyphsOfTheIconFont) {
    FontLibrary& fonts = FontLibrary::Default();
    const int face = fonts.FaceNamed(engine::ui::kIconFontName);
    ASSERT_GE(face, 0) << "the icon font (fonts-fork-awesome) is not installed";
    // Walks the whole table, so a name added with a code point that the installed font lacks fails
    // here.
    for (const auto& icon : engine::ui::IconNames()) {
        SCOPED_TRACE(std::string(icon.name));
        EXPECT_EQ(IconCodePoint(icon.name), icon.codePoint);
        EXPECT_TRUE(fonts.HasGlyph(face, icon.codePoint));
    }
    // The font's own names, a few checked by their characters.
    EXPECT_EQ(IconCodePoint("heart"), U'\uF004');
    EXPECT_EQ(IconCodePoint("chevron-right"), U'\uF054');
    EXPECT_EQ(IconCodePoint("diamond"), U'\uF219');
    // Lookup is exact: no match for an empty name, a plural, another case or a trailing space.
    for (const char* unknown : {"", "hearts", "Heart", "heart "}) EXPECT_FALSE(IconCodePoint(unknown)) << unknown;
}

TEST(Icons, TheIconFontIsNeverAFallbackNorChangesTextMetrics) {
    FontLibrary& fonts = FontLibrary::Default();
    const int face = fonts.FaceNamed(engine::ui::kIconFontName);
    ASSERT_GE(face, 0);
    // A private-use character in ordinary text does not turn into an icon.
    for (const auto& g : fonts.Shape("\uF004 Play", 32)) EXPECT_NE(g.face, face);
    const auto system = FontLibrary::SystemFonts();
    // The same library without the icon face. Equal ascender and descender show that adding icons
    // does not shift the line height of ordinary text.
    FontLibrary textOnly({system[0], system[1]});
    EXPECT_EQ(fonts.Metrics(40).ascender, textOnly.Metrics(40).ascender);
    EXPECT_EQ(fonts.Metrics(40).descender, textOnly.Metrics(40).descender);
    // Passing the face explicitly is what reaches the icon; the same character shaped without it
    // above stayed out of that face.
    const auto icon = fonts.Shape("\uF004", 32, face);
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(icon[0].face, face);
    EXPECT_NE(icon[0].glyphId, 0u);
}

TEST(Icons, ATemplateNamesItsIconAndAnUnknownNameIsRefused) {
    nlohmann::json j = R"({"name": "like", "components": [{"type": "RectTransform"},
        {"type": "Text", "fields": {"icon": "heart", "fontSize": 60}}]})"_json;
    EXPECT_EQ(engine::NodeFromJson(j, "bar.json")->GetComponent<engine::ui::Text>()->icon, "heart");
    j["components"][1]["fields"]["icon"] = "hart";
    // Caught by hand rather than with EXPECT_THROW, because the message must also quote the bad
    // name for whoever edits the template.
    try {
        engine::NodeFromJson(j, "bar.json");
        ADD_FAILURE() << "accepted";
    } catch (const engine::AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("\"hart\""), std::string::npos) << e.what();
    }
}

// The screen is static state shared between tests, so it is reset on both sides: these tests start
// from the default size and leave none of their own behind.
class IconDrawTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::ui::Screen::Reset();
    }
    void TearDown() override {
        engine::ui::Screen::Reset();
        EngineTest::TearDown();
    }
};

TEST_F(IconDrawTest, AnIconIsOneGlyphCentredInItsBox) {
    engine::Node* canvas = engine::Node::Create("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    canvas->AddComponent<engine::ui::CanvasScaler>();
    engine::Node* n = engine::Node::Create("lock", canvas);
    auto* rt = n->AddComponent<engine::ui::RectTransform>();
    rt->anchoredPosition = {200, -100};
    rt->sizeDelta = {160, 160};
    auto* text = n->AddComponent<engine::ui::Text>();
    text->icon = "lock";
    // The icon wins over the text: with both set there must be a single quad, where "ignored"
    // would give seven.
    text->text = "ignored";
    text->fontSize = 100;
    engine::ui::CanvasDrawList list;
    list.AddScene(eng().scene());
    ASSERT_EQ(list.quads().size(), 1u);
    const auto& q = list.quads()[0];
    const glm::vec2 centre = (q.corners[0] + q.corners[2]) * 0.5f;
    // The y offset changes sign, as -100 in canvas units (y up) is 100 pixels further down the
    // screen.
    const glm::vec2 boxCentre = engine::ui::Screen::size() * 0.5f + glm::vec2(200, 100);
    EXPECT_NEAR(centre.x, boxCentre.x, 1.0f);
    EXPECT_NEAR(centre.y, boxCentre.y, 1.0f);
    EXPECT_GT(q.corners[2].y - q.corners[0].y, 60.0f) << "drawn at its size";
}

// Drawn: a label that shrinks to fit keeps inside its box, and sets a new string afresh.
TEST_F(IconDrawTest, ALabelThatShrinksToFitStaysInItsBox) {
    engine::Node* canvas = engine::Node::Create("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    canvas->AddComponent<engine::ui::CanvasScaler>();
    engine::Node* n = engine::Node::Create("title", canvas);
    n->AddComponent<engine::ui::RectTransform>()->sizeDelta = {260, 60};
    auto* text = n->AddComponent<engine::ui::Text>();
    text->text = "Empfindlichkeit";
    text->fontSize = 48;
    text->bestFit = true;
    text->minFontSize = 16;
    // Builds a new draw list per call, as a frame would, and returns the tallest glyph quad. It
    // also checks the sides of the 260-wide box centred on the screen, with one pixel of slack:
    // from lo.x - 1 to lo.x + 261.
    auto glyphHeight = [&] {
        engine::ui::CanvasDrawList list;
        list.AddScene(eng().scene());
        const glm::vec2 lo = engine::ui::Screen::size() * 0.5f - glm::vec2(130, 30);
        float tallest = 0;
        for (const auto& q : list.quads()) {
            for (const auto& c : q.corners) {
                EXPECT_GE(c.x, lo.x - 1);
                EXPECT_LE(c.x, lo.x + 261);
            }
            tallest = std::max(tallest, q.corners[2].y - q.corners[0].y);
        }
        return tallest;
    };
    const float shrunk = glyphHeight();
    // A second pass must start again from fontSize; shrinking the already shrunk size would give
    // smaller glyphs here.
    EXPECT_EQ(glyphHeight(), shrunk) << "the same size the next frame";
    text->text = "Reset";
    // If the size found for the long word were kept for the new string, the glyphs would stay
    // about as tall as before; the factor 1.1 rules that out.
    EXPECT_GT(glyphHeight(), shrunk * 1.1f) << "a short word at its full size";
}

TEST(TextFit, TellsWhetherATextFitsItsBox) {
    FontLibrary& fonts = FontLibrary::Default();
    struct Case {
        const char* text;
        glm::vec2 box;
        bool wrap;
        bool fits;
    };
    // At 40 px "Continue the run" is wider than 200, so wrapping needs two lines: they fit a
    // height of 200 but not 60. The nine Chinese characters, about 40 px wide each, go two to a
    // line in a width of 100, so five lines, well within 400.
    const Case cases[] = {
        {"Reset", {400, 80}, true, true},
        {"Continue the run", {200, 200}, true, true},      // two lines in a tall box
        {"Continue the run", {200, 60}, true, false},      // the second line is cut
        {"Einstellungen", {120, 200}, true, false},        // the word breaks between its letters
        {"Continue the run", {200, 200}, false, false},    // runs past the box's side
        {"设置灵敏度重新加载", {100, 400}, true, true},       // Chinese breaks between characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextLayoutSettings s;
        s.pixelSize = 40;
        s.box = c.box;
        s.wrap = c.wrap;
        EXPECT_EQ(LayOutText(fonts, c.text, s).fits, c.fits);
    }
}

TEST(TextFit, ShrinkToFitTakesTheLargestSizeThatFits) {
    FontLibrary& fonts = FontLibrary::Default();
    TextLayoutSettings s;
    s.pixelSize = 48;
    s.box = {260, 60};
    s.minPixelSize = 16;
    const auto layout = LayOutText(fonts, "Empfindlichkeit", s);
    ASSERT_TRUE(layout.fits);
    // Guards the check below: only a size that was really reduced has a larger one to try within
    // the requested 48.
    ASSERT_LT(layout.pixelSize, 48);
    EXPECT_EQ(layout.lineCount, 1);
    TextLayoutSettings bigger = s;
    bigger.pixelSize = layout.pixelSize + 1;
    // Zero turns shrinking off. With the minimum of 16 left in place, the layout would shrink
    // again and report that it fits.
    bigger.minPixelSize = 0;
    EXPECT_FALSE(LayOutText(fonts, "Empfindlichkeit", bigger).fits) << "one pixel more would not fit";

    // What fits keeps its size; what cannot fit even at the smallest is set at the smallest.
    EXPECT_EQ(LayOutText(fonts, "Reset", s).pixelSize, 48);
    s.box = {40, 20};
    // Even a hopeless text is laid out, at 16, so the size alone does not tell success; callers
    // have to look at `fits`.
    const auto hopeless = LayOutText(fonts, "Empfindlichkeit", s);
    EXPECT_FALSE(hopeless.fits);
    EXPECT_EQ(hopeless.pixelSize, 16);
}

}  // namespace
