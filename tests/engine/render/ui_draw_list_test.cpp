/*
 * Checks the translation of an interface tree into a flat list of quads in screen pixels.
 * AddCanvases visits canvases by sorting order and each tree in hierarchy order, so a quad's index
 * in the list is its drawing order; the tests read quads by index. An optional style callback may
 * draw an image itself, and an optional sprite cache supplies pictures by address. Layout
 * positions count upwards in reference units while quads count downwards in pixels, so the
 * expected numbers are halved and flipped. The screen size and the asset catalogue are shared
 * beyond one test and are put back after use.
 */
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "engine/image/texture.h"
#include "engine/render/ui_draw_list.h"
#include "engine/storage/temp_folder.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "test_support.h"

namespace {

using engine::Node;
using engine::UiDrawList;
namespace ui = engine::ui;

// A 1080 × 1920 reference canvas on a 540 × 960 screen: half a reference unit per pixel.
class UiDrawListTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Set before the canvas is made, and shared by the whole program; TearDown resets it so
        // the size does not carry over into other tests.
        ui::Screen::SetSize({540, 960});
        canvas_ = MakeCanvas("Game_2D", 0);
    }
    void TearDown() override {
        ui::Screen::Reset();
        EngineTest::TearDown();
    }
    Node* MakeCanvas(const std::string& name, int order) {
        Node* n = Node::Create(name);
        n->AddComponent<ui::RectTransform>();
        // Canvases with a higher order are drawn later, whatever order they were created in.
        n->AddComponent<ui::Canvas>()->sortingOrder = order;
        n->AddComponent<ui::CanvasScaler>();
        return n;
    }
    // Anchored at the canvas's bottom-left corner, pivot bottom-left.
    ui::Image* MakeImage(Node* parent, const std::string& name, glm::vec2 pos, glm::vec2 size,
                         glm::vec4 color = glm::vec4(1)) {
        Node* n = Node::Create(name, parent);
        auto* rt = n->AddComponent<ui::RectTransform>();
        // With anchors and pivot all at zero, anchoredPosition is the image's lower-left corner
        // and sizeDelta its full size, so the expected pixels can be worked out by hand.
        rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(0);
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        auto* image = n->AddComponent<ui::Image>();
        image->color = color;
        return image;
    }
    Node* canvas_ = nullptr;
};

TEST_F(UiDrawListTest, ImagesBecomeScreenRectanglesInCanvasOrder) {
    MakeImage(canvas_, "bottomLeft", {0, 0}, {200, 100}, {1, 0, 0, 1});
    // In pixels the full bar spans x 50 to 250 and y 960 - 920 = 40 to 960 - 900 = 60. A fill of
    // 0.25 keeps 50 of its 200 pixels, so it ends at x = 100.
    ui::Image* half = MakeImage(canvas_, "bar", {100, 1800}, {400, 40}, {0, 1, 0, 0.5f});
    half->type = ui::ImageType::Filled;
    half->SetFillAmount(0.25f);
    // A fully transparent image, an inactive node and a disabled component add no quad, which
    // leaves five of the eight images.
    MakeImage(canvas_, "clear", {0, 0}, {50, 50}, {1, 1, 1, 0});
    MakeImage(canvas_, "hidden", {0, 0}, {50, 50})->node()->SetActive(false);
    MakeImage(canvas_, "off", {0, 0}, {50, 50})->SetEnabled(false);
    Node* faded = Node::Create("faded", canvas_);
    faded->AddComponent<ui::RectTransform>();
    faded->AddComponent<ui::CanvasGroup>()->alpha = 0.5f;
    MakeImage(faded, "inGroup", {0, 0}, {10, 10}, {1, 1, 1, 0.8f});
    Node* top = MakeCanvas("Top", 5);
    MakeImage(top, "overlay", {540, 960}, {1080, 1920}, {0, 0, 1, 1});
    // Added after the overlay but to the canvas of lower order, so it has to come out before it,
    // as q[3].
    MakeImage(canvas_, "drawnBeforeTheTopCanvas", {0, 0}, {2, 2});

    UiDrawList list;
    engine::AddCanvases(eng().scene(), list);
    const auto& q = list.quads();
    ASSERT_EQ(q.size(), 5u);
    // y is flipped: the canvas's bottom is the screen's last row.
    EXPECT_EQ(q[0].min, glm::vec2(0, 910));
    EXPECT_EQ(q[0].max, glm::vec2(100, 960));
    EXPECT_EQ(q[0].color, glm::vec4(1, 0, 0, 1));
    // A quarter filled from the left, the texture window cut to match.
    EXPECT_EQ(q[1].min, glm::vec2(50, 40));
    EXPECT_EQ(q[1].max, glm::vec2(100, 60));
    EXPECT_FLOAT_EQ(q[1].uvMax.x, 0.25f);
    EXPECT_FLOAT_EQ(q[1].color.a, 0.5f);
    // The group's alpha multiplies the image's own: 0.5 * 0.8 = 0.4.
    EXPECT_FLOAT_EQ(q[2].color.a, 0.4f);
    EXPECT_EQ(q[3].max, glm::vec2(1, 960));
    // Half of (540, 960) puts the lower-left corner at x = 270, y = 480; the 960 pixels of height
    // then reach up to -480. Quads are not clipped to the screen.
    EXPECT_EQ(q[4].min, glm::vec2(270, -480));
    EXPECT_EQ(q[4].color, glm::vec4(0, 0, 1, 1));
}

TEST_F(UiDrawListTest, ADisabledCanvasDrawsNothing) {
    MakeImage(canvas_, "a", {0, 0}, {10, 10});
    canvas_->GetComponent<ui::Canvas>()->SetEnabled(false);
    UiDrawList list;
    engine::AddCanvases(eng().scene(), list);
    EXPECT_TRUE(list.quads().empty());
}

TEST_F(UiDrawListTest, TextsRadialSlicesAndStyledImagesKeepHierarchyOrder) {
    ui::Image* styled = MakeImage(canvas_, "styled", {0, 0}, {100, 100});
    Node* label = Node::Create("label", canvas_);
    auto* rt = label->AddComponent<ui::RectTransform>();
    rt->sizeDelta = {600, 120};
    auto* text = label->AddComponent<ui::Text>();
    text->text = "重新加载";
    ui::Image* dial = MakeImage(canvas_, "dial", {200, 200}, {100, 100});
    dial->type = ui::ImageType::Filled;
    dial->fillMethod = ui::FillMethod::Radial360;
    // 0.3 of a turn is 108 degrees, which takes more than one slice to cover.
    dial->SetFillAmount(0.3f);

    UiDrawList list;
    engine::AddCanvases(eng().scene(), list, [&](const ui::Image& image, const engine::UiQuad& plain, UiDrawList& out) {
        // Returning false leaves the plain quad to AddCanvases; returning true says that the
        // callback has already added whatever the image needs.
        if (&image != styled) return false;
        for (int i = 0; i < 2; ++i) out.Add(plain);
        return true;
    });
    const auto& q = list.quads();
    // Two quads from the style callback, one for each of the four characters, and at least two
    // slices of the dial.
    ASSERT_GE(q.size(), 2u + 4u + 2u);
    EXPECT_EQ(q[0].min, glm::vec2(0, 910));
    EXPECT_EQ(q[1].min, glm::vec2(0, 910)) << "the style's quads stand in for the image, in its place";
    for (std::size_t i = 2; i < 6; ++i) {
        EXPECT_NE(q[i].texture, nullptr) << "glyph " << i;
        EXPECT_FALSE(q[i].cornered);
    }
    // A third of a turn from the bottom, clockwise: slices fanned from the dial's centre.
    const auto& last = q.back();
    ASSERT_TRUE(last.cornered);
    // The dial's centre is (250, 250) in reference units: x = 125, y = 960 - 125 = 835.
    EXPECT_EQ(last.corners[0], glm::vec2(125, 835));
    EXPECT_TRUE(q[q.size() - 2].cornered);
}

// Sprites by address from the catalogue (read once), a picture set at run time before its
// sprite, and a shaped image's field kept on its way to the window's list.
TEST_F(UiDrawListTest, SpritesComeFromTheCatalogueAndShapesReachTheList) {
    storage_test::TempFolder assets;
    std::filesystem::create_directory(assets.path() / "ui");
    // Four bytes per pixel: 4 x 4 pixels need 64 bytes, and the 2 x 2 cover below needs 16.
    engine::Texture("disc", 4, 4, std::vector<std::uint8_t>(64, 180)).WritePng((assets.path() / "ui/disc.png").string());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // catalogue is opened.
    std::ofstream(assets.path() / "catalog.json") << R"({"assets": [{"folder": "ui", "kind": "sprite"}]})";
    engine::AssetCatalog::Open(assets.path());

    ui::Image* disc = MakeImage(canvas_, "disc", {0, 0}, {100, 100});
    disc->sprite = "ui/disc";
    disc->shape = ui::ShapeKind::Ellipse;
    ui::Image* missing = MakeImage(canvas_, "missing", {0, 0}, {100, 100});
    missing->sprite = "ui/none";
    ui::Image* cover = MakeImage(canvas_, "cover", {0, 0}, {100, 100});
    cover->sprite = "ui/disc";
    // Both a sprite address and a texture are set; the texture must win.
    cover->texture = std::make_shared<engine::Texture>("cover", 2, 2, std::vector<std::uint8_t>(16, 90));

    engine::SpriteCache sprites;
    UiDrawList list;
    engine::AddCanvases(eng().scene(), list, {}, &sprites);
    const auto& q = list.quads();
    // Restored before the first ASSERT, which would leave the test early on failure and keep the
    // catalogue pointing at this test's folder.
    engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
    ASSERT_EQ(q.size(), 3u);
    ASSERT_NE(q[0].texture, nullptr);
    EXPECT_EQ(q[0].texture->width(), 4);
    EXPECT_EQ(q[0].shape.kind, ui::ShapeKind::Ellipse);
    // The shape's size stays in reference units, half of 100 is 50, although the quad itself is
    // only 50 pixels wide.
    EXPECT_EQ(q[0].shape.halfSize, glm::vec2(50, 50));
    EXPECT_EQ(q[1].texture, nullptr) << "an address with no picture draws the plain colour";
    EXPECT_EQ(q[2].texture, cover->texture);
    // The catalogue already points at another root, so getting the same texture again shows that
    // it comes from the cache.
    EXPECT_EQ(sprites.Get("ui/disc"), q[0].texture) << "read once and kept";
}

// What the window's 2D pass is given draws in the order of the interface tree: a screen on a later
// layer covers the labels, icons, shapes and pictures of the screen under it, whatever was made
// first, frame after frame of the kept builder.
TEST_F(UiDrawListTest, AScreenOnALaterLayerComesAfterEverythingOfTheScreenUnderIt) {
    // Sibling order decides the layers: Bottom is created first, so it is drawn under Middle.
    // Their contents are then created the other way round, so a list that followed creation order
    // would fail.
    Node* bottom = Node::Create("Bottom", canvas_);
    bottom->AddComponent<ui::RectTransform>();
    Node* middle = Node::Create("Middle", canvas_);
    middle->AddComponent<ui::RectTransform>();
    // Distinct colours tell each element's quads apart, listed in tree order.
    const glm::vec4 colours[] = {{0.9f, 0.1f, 0.1f, 1}, {0.1f, 0.9f, 0.1f, 1}, {0.1f, 0.1f, 0.9f, 1},
                                 {0.5f, 0.5f, 0.5f, 1}, {0.15f, 0.04f, 0.29f, 1}, {1, 1, 0, 1}};
    const auto makeLabel = [&](Node* parent, const char* name, const char* words, const char* icon, glm::vec4 colour) {
        Node* n = Node::Create(name, parent);
        auto* rt = n->AddComponent<ui::RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(0);
        rt->anchoredPosition = {140, 900};
        rt->sizeDelta = {800, 120};
        auto* text = n->AddComponent<ui::Text>();
        text->text = words;
        text->icon = icon;
        text->fontSize = 60;
        text->color = colour;
    };
    // The screen opened over, made first: its card and title.
    ui::Image* card = MakeImage(middle, "Panel", {90, 500}, {900, 800}, colours[4]);
    card->shape = ui::ShapeKind::RoundedRect;
    card->cornerRadius = 56;
    card->outlineWidth = 4;
    card->glowSize = 56;
    makeLabel(card->node(), "title", "More diamonds", "", colours[5]);
    // The screen under it, made after: a title, an icon, a pill and a picture.
    makeLabel(bottom, "songNameText", "Sunlit Steps", "", colours[0]);
    makeLabel(bottom, "playIcon", "", "play", colours[1]);
    ui::Image* pill = MakeImage(bottom, "playBtn", {240, 700}, {600, 140}, colours[2]);
    pill->shape = ui::ShapeKind::RoundedRect;
    pill->cornerRadius = 999;
    Node* cover = Node::Create("cdImg", bottom);
    auto* rt = cover->AddComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(0);
    rt->anchoredPosition = {340, 1000};
    rt->sizeDelta = {400, 400};
    auto* raw = cover->AddComponent<ui::RawImage>();
    raw->color = colours[3];
    raw->texture = std::make_shared<engine::Texture>("cover", 2, 2, std::vector<std::uint8_t>(16, 200));

    // Lives across the three frames, while the list is new each time, so anything the builder
    // keeps must still come out complete and in order on later frames.
    engine::CanvasFrameBuilder frame;
    // Declines each image, so the builder adds its plain quads itself.
    const engine::UiImageStyle plainStyle = [](const ui::Image&, const engine::UiQuad&, UiDrawList&) { return false; };
    for (int f = 0; f < 3; ++f) {
        UiDrawList list;
        frame.AddCanvases(eng().scene(), list, plainStyle);
        std::vector<std::size_t> drawn;  // the element of each quad, as its index in `colours`
        for (const auto& q : list.quads()) {
            // Exact comparison works because no group fades these elements; their colours reach
            // the quads unchanged.
            const auto it = std::find(std::begin(colours), std::end(colours), q.color);
            ASSERT_NE(it, std::end(colours)) << "frame " << f << ": a quad of no element";
            drawn.push_back(static_cast<std::size_t>(it - std::begin(colours)));
        }
        // Needed beside the order check, since a list with an element missing would still be
        // sorted.
        for (std::size_t e = 0; e < std::size(colours); ++e)
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), e), drawn.end()) << "frame " << f << ": element " << e;
        // Repeats are allowed because one element may give several quads, a label one per glyph:
        // 0, 0, 1, 2, 3, 4, 5, 5 passes, while 0, 4, 1 fails.
        EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()))
            << "frame " << f << ": the elements' quads are not in tree order (label, icon, pill, picture, card, "
            << "its title)";
    }
}

}  // namespace
