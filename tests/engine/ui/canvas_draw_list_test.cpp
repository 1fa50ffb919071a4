#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_draw_list.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/font_library.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/image/texture.h"
#include <glm/gtc/quaternion.hpp>
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "test_support.h"

namespace {

using engine::Node;
using engine::ui::CanvasDrawList;
using engine::ui::CanvasQuad;
using glm::vec2;

struct Bounds {
    vec2 lo{1e9f}, hi{-1e9f};
    void Add(vec2 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
};

Bounds BoundsOf(const std::vector<CanvasQuad>& quads) {
    Bounds b;
    for (const auto& q : quads)
        for (const auto& c : q.corners) b.Add(c);
    return b;
}

// Shoelace area of each quad (a triangle repeats a corner, which adds nothing).
float AreaOf(const std::vector<CanvasQuad>& quads) {
    float area = 0.0f;
    for (const auto& q : quads) {
        float a = 0.0f;
        for (std::size_t i = 0; i < 4; ++i) {
            const vec2 p = q.corners[i], n = q.corners[(i + 1) % 4];
            a += p.x * n.y - n.x * p.y;
        }
        area += std::abs(a) * 0.5f;
    }
    return area;
}

class CanvasDrawListTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::ui::Screen::Reset();
    }
    void TearDown() override {
        engine::ui::Screen::Reset();
        EngineTest::TearDown();
    }

    static Node* MakeCanvas(const char* name, int order = 0) {
        Node* n = Node::Create(name);
        n->AddComponent<engine::ui::RectTransform>();
        n->AddComponent<engine::ui::Canvas>()->sortingOrder = order;
        n->AddComponent<engine::ui::CanvasScaler>();
        return n;
    }
    // An element of `size` centred `centre` away from the parent's centre (canvas units).
    template <class G>
    static G* Make(Node* parent, const char* name, vec2 centre, vec2 size) {
        Node* n = Node::Create(name, parent);
        auto* rt = n->AddComponent<engine::ui::RectTransform>();
        rt->anchoredPosition = centre;
        rt->sizeDelta = size;
        return n->AddComponent<G>();
    }
    std::vector<CanvasQuad> Draw() {
        CanvasDrawList list;
        list.AddScene(eng().scene());
        return list.quads();
    }
    // Screen bounds of an element (default screen: one unit is one pixel, y flipped).
    static Bounds ScreenRect(const engine::Component& c) {
        Bounds b;
        const auto* canvas = c.node()->GetComponent<engine::ui::RectTransform>();
        const auto* root = c.node()->parent()->GetComponent<engine::ui::Canvas>();
        for (const vec2 p : canvas->GetWorldCorners()) b.Add(root->CanvasToScreen(p));
        return b;
    }
};

TEST_F(CanvasDrawListTest, FilledImagesShowTheirShare) {
    struct Case {
        engine::ui::FillMethod method;
        int origin;
        float amount;
        // Expected screen bounds of the shown part, as fractions of the rect (x right, y down).
        vec2 lo, hi;
    };
    using M = engine::ui::FillMethod;
    const Case cases[] = {
        {M::Horizontal, 0, 0.5f, {0.0f, 0.0f}, {0.5f, 1.0f}},
        {M::Horizontal, 1, 0.25f, {0.75f, 0.0f}, {1.0f, 1.0f}},
        {M::Vertical, 0, 0.5f, {0.0f, 0.5f}, {1.0f, 1.0f}},  // from the bottom
        {M::Vertical, 1, 0.5f, {0.0f, 0.0f}, {1.0f, 0.5f}},
        {M::Radial360, 0, 0.5f, {0.0f, 0.0f}, {0.5f, 1.0f}},  // clockwise from the bottom: the left half
        {M::Radial360, 2, 0.25f, {0.5f, 0.0f}, {1.0f, 0.5f}},  // from the top: the top-right quarter
        {M::Radial360, 1, 1.0f, {0.0f, 0.0f}, {1.0f, 1.0f}},
    };
    Node* canvas = MakeCanvas("Canvas");
    auto* image = Make<engine::ui::Image>(canvas, "Bar", {100, 50}, {400, 200});
    image->type = engine::ui::ImageType::Filled;
    const Bounds full = ScreenRect(*image);
    const vec2 size = full.hi - full.lo;
    for (const Case& c : cases) {
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->SetFillAmount(c.amount);
        const auto quads = Draw();
        const std::string what = std::to_string(static_cast<int>(c.method)) + "/" + std::to_string(c.origin);
        ASSERT_FALSE(quads.empty()) << what;
        EXPECT_NEAR(AreaOf(quads), c.amount * size.x * size.y, 1.0f) << what;
        const Bounds b = BoundsOf(quads);
        EXPECT_NEAR(b.lo.x, full.lo.x + c.lo.x * size.x, 0.01f) << what;
        EXPECT_NEAR(b.lo.y, full.lo.y + c.lo.y * size.y, 0.01f) << what;
        EXPECT_NEAR(b.hi.x, full.lo.x + c.hi.x * size.x, 0.01f) << what;
        EXPECT_NEAR(b.hi.y, full.lo.y + c.hi.y * size.y, 0.01f) << what;
        // The texture is cut with the quad: uv follows position.
        for (const auto& q : quads)
            for (std::size_t i = 0; i < 4; ++i) {
                const vec2 f = (q.corners[i] - full.lo) / size;
                EXPECT_NEAR(q.uvs[i].x, f.x, 1e-4f) << what;
                EXPECT_NEAR(q.uvs[i].y, f.y, 1e-4f) << what;
            }
    }
    image->SetFillAmount(0.0f);
    EXPECT_TRUE(Draw().empty());
    image->type = engine::ui::ImageType::Simple;
    EXPECT_NEAR(AreaOf(Draw()), size.x * size.y, 1.0f) << "only a Filled image is cut";
}

TEST_F(CanvasDrawListTest, GroupsFadePressScaleGrowsAndOrderFollowsCanvasesThenHierarchy) {
    Node* front = MakeCanvas("Front", 3);
    Node* back = MakeCanvas("Back", 0);
    auto* top = Make<engine::ui::Image>(front, "Top", {0, 0}, {100, 100});
    auto* a = Make<engine::ui::Image>(back, "A", {0, 0}, {200, 200});
    auto* b = Make<engine::ui::Image>(back, "B", {0, 0}, {300, 300});
    auto* label = Make<engine::ui::Text>(back, "Label", {0, 300}, {600, 100});
    label->text = "Reload";
    label->fontSize = 40;
    a->color = {1.0f, 0.0f, 0.0f, 0.8f};

    auto quads = Draw();
    ASSERT_GE(quads.size(), 4u);
    // Back canvas first, in hierarchy order, then the front canvas although it comes first.
    EXPECT_FLOAT_EQ(AreaOf({quads.front()}), 200.0f * 200.0f);
    EXPECT_FLOAT_EQ(AreaOf({quads[1]}), 300.0f * 300.0f);
    EXPECT_FLOAT_EQ(AreaOf({quads.back()}), 100.0f * 100.0f);
    EXPECT_EQ(quads[2].texture, quads[quads.size() - 2].texture) << "glyphs come from the atlas";
    ASSERT_NE(quads[2].texture, nullptr);
    const float textAlpha = quads[2].color.a;

    // A group at half alpha on the back canvas halves everything under it, nested groups multiply.
    auto* group = back->AddComponent<engine::ui::CanvasGroup>();
    group->alpha = 0.5f;
    quads = Draw();
    EXPECT_FLOAT_EQ(quads[0].color.a, 0.4f);
    EXPECT_FLOAT_EQ(quads[0].color.r, 1.0f);
    EXPECT_FLOAT_EQ(quads[1].color.a, 0.5f);
    EXPECT_FLOAT_EQ(quads[2].color.a, textAlpha * 0.5f);
    EXPECT_FLOAT_EQ(quads.back().color.a, 1.0f) << "another canvas is untouched";
    b->node()->AddComponent<engine::ui::CanvasGroup>()->alpha = 0.5f;
    EXPECT_FLOAT_EQ(Draw()[1].color.a, 0.25f);
    group->alpha = 0.0f;
    EXPECT_EQ(Draw().size(), 1u) << "a transparent subtree adds nothing";
    group->alpha = 1.0f;

    // A pressed button's node scale grows its quads about the pivot.
    const Bounds before = ScreenRect(*top);
    top->node()->SetLocalScale({1.1f, 1.1f, 1.0f});
    const Bounds pressed = BoundsOf({Draw().back()});
    EXPECT_NEAR(pressed.hi.x - pressed.lo.x, 110.0f, 1e-3f);
    EXPECT_NEAR((pressed.lo.x + pressed.hi.x) * 0.5f, (before.lo.x + before.hi.x) * 0.5f, 1e-3f);

    // Inactive nodes, disabled components and disabled canvases draw nothing.
    a->SetEnabled(false);
    b->node()->SetActive(false);
    label->SetEnabled(false);
    EXPECT_EQ(Draw().size(), 1u);
    front->GetComponent<engine::ui::Canvas>()->SetEnabled(false);
    EXPECT_TRUE(Draw().empty());
}

TEST_F(CanvasDrawListTest, WrappedTextStaysInItsRect) {
    struct Case {
        std::string text;
        engine::ui::TextAnchor alignment;
        vec2 screen;
    };
    using A = engine::ui::TextAnchor;
    const Case cases[] = {
        {"Reload the song list and try again when the network is back", A::UpperLeft, {1080, 1920}},
        {"重新加载歌单，然后再试一次。网络恢复以后就可以继续玩了", A::MiddleCenter, {1080, 1920}},
        {"Mixed 重新加载歌单 text with a verylongwordthatcannotfitonanylineatall", A::LowerRight, {540, 960}},
        {"First line\nsecond line\n\nfourth line is here and is long enough to wrap", A::UpperCenter, {720, 1280}},
    };
    for (const Case& c : cases) {
        engine::ui::Screen::SetSize(c.screen);
        Node* canvas = MakeCanvas("Canvas");
        auto* text = Make<engine::ui::Text>(canvas, "Label", {-100, 40}, {300, 240});
        text->text = c.text;
        text->fontSize = 36;
        text->alignment = c.alignment;
        const auto quads = Draw();
        ASSERT_FALSE(quads.empty()) << c.text;
        const Bounds rect = ScreenRect(*text);
        const Bounds drawn = BoundsOf(quads);
        constexpr float kTolerance = 1.0f;  // a glyph's ink may start a pixel before its pen
        EXPECT_GE(drawn.lo.x, rect.lo.x - kTolerance) << c.text;
        EXPECT_GE(drawn.lo.y, rect.lo.y - kTolerance) << c.text;
        EXPECT_LE(drawn.hi.x, rect.hi.x + kTolerance) << c.text;
        EXPECT_LE(drawn.hi.y, rect.hi.y + kTolerance) << c.text;
        // It did wrap: glyph tops on more than two lines.
        std::vector<float> tops;
        for (const auto& q : quads) tops.push_back(std::round(q.corners[2].y));
        std::sort(tops.begin(), tops.end());
        tops.erase(std::unique(tops.begin(), tops.end(), [](float x, float y) { return std::abs(x - y) < 8; }),
                   tops.end());
        EXPECT_GT(tops.size(), 2u) << c.text;
        eng().DestroyImmediate(canvas);
    }
}

TEST_F(CanvasDrawListTest, TextOverflowAndAlignmentPlaceTheLine) {
    Node* canvas = MakeCanvas("Canvas");
    auto* text = Make<engine::ui::Text>(canvas, "Label", {0, 0}, {400, 100});
    text->text = "Hi";
    text->fontSize = 40;
    const Bounds rect = ScreenRect(*text);
    struct Case {
        engine::ui::TextAnchor alignment;
        vec2 at;  // where the ink's centre sits, as a fraction of the rect
    };
    using A = engine::ui::TextAnchor;
    for (const Case& c : {Case{A::UpperLeft, {0.0f, 0.0f}}, Case{A::MiddleCenter, {0.5f, 0.5f}},
                          Case{A::LowerRight, {1.0f, 1.0f}}}) {
        text->alignment = c.alignment;
        const Bounds ink = BoundsOf(Draw());
        const vec2 centre = (ink.lo + ink.hi) * 0.5f;
        const vec2 half = (ink.hi - ink.lo) * 0.5f;
        // The ink hugs the named side, give or take the font's side bearings and line gap.
        const vec2 expected = rect.lo + c.at * (rect.hi - rect.lo) + (vec2(1.0f) - 2.0f * c.at) * half;
        EXPECT_NEAR(centre.x, expected.x, 6.0f) << static_cast<int>(c.alignment);
        EXPECT_NEAR(centre.y, expected.y, 14.0f) << static_cast<int>(c.alignment);
    }

    // Too many lines for the rect: cut when truncating, spilling below when overflowing.
    text->alignment = A::UpperLeft;
    text->text = "one\ntwo\nthree\nfour";
    EXPECT_LE(BoundsOf(Draw()).hi.y, rect.hi.y + 1.0f);
    text->verticalOverflow = engine::ui::VerticalWrapMode::Overflow;
    EXPECT_GT(BoundsOf(Draw()).hi.y, rect.hi.y + 40.0f);
    // A rect a little short for its font still shows the first line, and only that one.
    text->verticalOverflow = engine::ui::VerticalWrapMode::Truncate;
    text->fontSize = 90;
    const Bounds one = BoundsOf(Draw());
    EXPECT_FALSE(Draw().empty());
    EXPECT_LT(one.hi.y - one.lo.y, 100.0f);
    text->fontSize = 40;
    // One long line: wrapped it stays inside, overflowing it runs past the right edge.
    text->verticalOverflow = engine::ui::VerticalWrapMode::Truncate;
    text->text = "a line far longer than the four hundred units of this rect";
    EXPECT_LE(BoundsOf(Draw()).hi.x, rect.hi.x + 1.0f);
    text->horizontalOverflow = engine::ui::HorizontalWrapMode::Overflow;
    EXPECT_GT(BoundsOf(Draw()).hi.x, rect.hi.x + 100.0f);
}

// A list drawn frame after frame, and labels that keep their layout between frames, draw what a
// fresh list over freshly laid-out labels draws, whatever changes in between.
TEST_F(CanvasDrawListTest, ADrawnListKeepsNothingStaleBetweenFrames) {
    Node* canvas = MakeCanvas("Canvas");
    auto* label = Make<engine::ui::Text>(canvas, "Label", {0, 200}, {400, 120});
    label->text = "Score 123";
    label->fontSize = 40;
    auto* dial = Make<engine::ui::Image>(canvas, "Dial", {0, -200}, {200, 200});
    dial->type = engine::ui::ImageType::Filled;
    dial->fillMethod = engine::ui::FillMethod::Radial360;
    dial->SetFillAmount(0.6f);
    Make<engine::ui::Image>(MakeCanvas("Under", -1), "Back", {0, 0}, {100, 100});

    engine::ui::FontLibrary chineseOnly({{"WenQuanYi Micro Hei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0}});
    CanvasDrawList kept;                 // the list a window keeps
    CanvasDrawList keptOther(&chineseOnly);
    auto same = [&](CanvasDrawList& list, engine::ui::FontLibrary* fonts, const char* what) {
        list.Clear();
        list.AddScene(eng().scene());
        label->layoutMemo.reset();
        label->fitMemo = {};
        CanvasDrawList fresh(fonts);
        fresh.AddScene(eng().scene());
        ASSERT_EQ(list.quads().size(), fresh.quads().size()) << what;
        for (std::size_t i = 0; i < fresh.quads().size(); ++i) {
            const CanvasQuad& a = list.quads()[i];
            const CanvasQuad& b = fresh.quads()[i];
            EXPECT_TRUE(a.corners == b.corners && a.uvs == b.uvs && a.color == b.color && a.texture == b.texture)
                << what << ", quad " << i;
        }
    };
    auto step = [&](const char* what) {
        same(kept, nullptr, what);
        same(kept, nullptr, what);  // drawn again unchanged
    };
    step("first frame");
    label->text = "Score 124";
    step("new string");
    label->GetComponent<engine::ui::RectTransform>()->sizeDelta = {150, 120};
    step("narrower box: the line wraps");
    label->fontSize = 30;
    step("smaller size");
    label->alignment = engine::ui::TextAnchor::LowerRight;
    step("other alignment");
    label->bestFit = true;
    label->minFontSize = 10;
    label->text = "a string far too long for its box at thirty";
    step("shrunk to fit");
    label->icon = "cog";
    step("an icon");
    label->icon.clear();
    step("the text again");
    dial->SetFillAmount(0.2f);
    step("smaller fill");
    engine::ui::Screen::SetSize({540, 960});
    step("smaller screen");
    // The same label through another font library: laid out with its own faces.
    label->text = "重新加载";
    same(kept, nullptr, "default fonts");
    same(keptOther, &chineseOnly, "other fonts");
    same(kept, nullptr, "default fonts again");
}

}  // namespace

namespace {

// A raw image shows its texture over the part of it its uv rect names; a circular one is the disc
// inside its rect, its picture turned by the node's rotation while the outline stays.
class RawImageDrawTest : public CanvasDrawListTest {};

TEST_F(RawImageDrawTest, ShowsItsTextureOverItsUvRectAndADiscTurnsThePictureNotTheOutline) {
    Node* canvas = MakeCanvas("Canvas");
    auto* raw = Make<engine::ui::RawImage>(canvas, "Raw", {0, 0}, {400, 400});
    auto texture = engine::Texture::RenderTarget("stage", 2000, 2000);
    raw->texture = texture;
    raw->uvRect = {0.25f, 0.5f, 0.5f, 0.25f};
    auto quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, texture);
    const Bounds full = ScreenRect(*raw);
    // Top-left corner first: the uv rect's top-left; bottom-right: its far corner.
    EXPECT_EQ(quads[0].corners[0], full.lo);
    EXPECT_NEAR(quads[0].uvs[0].x, 0.25f, 1e-6f);
    EXPECT_NEAR(quads[0].uvs[0].y, 0.5f, 1e-6f);
    EXPECT_NEAR(quads[0].uvs[2].x, 0.75f, 1e-6f);
    EXPECT_NEAR(quads[0].uvs[2].y, 0.75f, 1e-6f);

    raw->uvRect = {0, 0, 1, 1};
    raw->circular = true;
    quads = Draw();
    ASSERT_EQ(quads.size(), static_cast<std::size_t>(engine::ui::RawImage::kCircleSegments));
    const vec2 size = full.hi - full.lo;
    EXPECT_NEAR(AreaOf(quads), 3.14159f * size.x * size.y / 4.0f, 0.01f * size.x * size.y);
    const auto still = quads;
    raw->node()->SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    EXPECT_NEAR(raw->turnDegrees(), 90.0f, 1e-3f);
    const auto turned = Draw();
    ASSERT_EQ(turned.size(), still.size());
    float uvMoved = 0.0f;
    for (std::size_t i = 0; i < still.size(); ++i) {
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(turned[i].corners[k].x, still[i].corners[k].x, 1e-3f) << "the outline stays";
            EXPECT_NEAR(turned[i].corners[k].y, still[i].corners[k].y, 1e-3f);
            uvMoved = std::max(uvMoved, glm::length(turned[i].uvs[k] - still[i].uvs[k]));
        }
        EXPECT_NEAR(glm::length(turned[i].uvs[0] - glm::vec2(0.5f)), 0.0f, 1e-5f) << "the centre stays the centre";
    }
    EXPECT_GT(uvMoved, 0.5f) << "the picture turned";

    raw->color.a = 0.0f;
    EXPECT_TRUE(Draw().empty()) << "a transparent raw image adds nothing";
}

}  // namespace
