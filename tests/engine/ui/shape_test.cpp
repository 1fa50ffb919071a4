#include "engine/ui/shape.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_error.h"
#include "engine/assets/node_json.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_draw_list.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "test_support.h"

namespace {

using engine::ui::QuadShape;
using engine::ui::ShapeColor;
using engine::ui::ShapeDistance;
using engine::ui::ShapeKind;
using glm::vec2;
using glm::vec4;

TEST(ShapeDistance, MeasuresFromTheEdgeOfEachShape) {
    struct Case {
        ShapeKind kind;
        vec2 half;
        float radius;
        vec2 at;
        float distance;
    };
    const float diagonal = std::sqrt(2.0f);
    const Case cases[] = {
        {ShapeKind::Rectangle, {100, 50}, 0, {0, 0}, -50},
        {ShapeKind::Rectangle, {100, 50}, 0, {100, 50}, 0},  // a sharp corner
        {ShapeKind::RoundedRect, {100, 50}, 20, {0, 50}, 0},
        {ShapeKind::RoundedRect, {100, 50}, 20, {130, 0}, 30},
        // The rect's corner lies outside the rounding: from the arc's centre, 20 * sqrt 2 minus 20.
        {ShapeKind::RoundedRect, {100, 50}, 20, {100, 50}, 20 * diagonal - 20},
        {ShapeKind::RoundedRect, {100, 50}, 20, {80, 30}, -20},
        // A radius past half the shorter side is a pill: its ends are half circles.
        {ShapeKind::RoundedRect, {100, 50}, 500, {100, 0}, 0},
        {ShapeKind::RoundedRect, {100, 50}, 500, {100, 50}, 50 * diagonal - 50},
        {ShapeKind::Ellipse, {60, 60}, 0, {0, 0}, -60},
        {ShapeKind::Ellipse, {60, 60}, 0, {60, 60}, 60 * diagonal - 60},
        {ShapeKind::Ellipse, {60, 60}, 0, {0, -75}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " at " + std::to_string(c.at.x) + "," +
                     std::to_string(c.at.y));
        EXPECT_NEAR(ShapeDistance(c.kind, c.at, c.half, c.radius), c.distance, 0.01f);
    }
}

TEST(ShapeDistance, AStarHasFivePointsAndNotchesBetweenThem) {
    // A star of radius 100 fills a rect of 0.951 r to each side and 0.905 r up and down.
    const vec2 half{95.1f, 90.5f};
    const float r = 100.0f;
    const vec2 middle{0, -0.0955f * r};  // the star's own centre, lifted to centre it in the rect
    EXPECT_LT(ShapeDistance(ShapeKind::Star, {0, 0}, half, 0), -30.0f);
    EXPECT_NEAR(ShapeDistance(ShapeKind::Star, {0, 90.5f}, half, 0), 0.0f, 0.5f) << "the top point";
    EXPECT_NEAR(ShapeDistance(ShapeKind::Star, {95.1f, middle.y + 0.309f * r}, half, 0), 0.0f, 0.5f) << "a side point";
    // The same every 72 degrees about its middle: points reach out, notches come in to half way.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const float a = glm::radians(90.0f + 72.0f * static_cast<float>(k));
        const float b = a + glm::radians(36.0f);
        EXPECT_LT(ShapeDistance(ShapeKind::Star, middle + 0.8f * r * vec2(std::cos(a), std::sin(a)), half, 0), -5.0f);
        EXPECT_GT(ShapeDistance(ShapeKind::Star, middle + 0.7f * r * vec2(std::cos(b), std::sin(b)), half, 0), 5.0f);
        EXPECT_NEAR(ShapeDistance(ShapeKind::Star, middle + 0.5f * r * vec2(std::cos(b), std::sin(b)), half, 0), 0.0f,
                    0.5f) << "the notch";
    }
}

TEST(ShapeColor, FillsInsideTheRimAndGlowsFadingOutside) {
    QuadShape s;
    s.kind = ShapeKind::RoundedRect;
    s.halfSize = {100, 50};
    s.radius = 20;
    s.outline = 6;
    s.outlineColor = {0, 1, 1, 1};
    s.glow = 30;
    s.glowColor = {1, 0, 1, 0.8f};
    s.bottomTint = {0.5f, 0.5f, 0.5f, 1};
    const vec4 fill{0.2f, 0.1f, 0.4f, 0.9f};
    const float pixel = 1.0f;

    // Fill at the top edge's inner side, half as bright at the bottom.
    const vec4 top = ShapeColor(s, {0, 40}, fill, pixel);
    const vec4 bottom = ShapeColor(s, {0, -40}, fill, pixel);
    EXPECT_NEAR(top.a, 0.9f, 1e-3f);
    EXPECT_NEAR(top.b, fill.b * 0.95f, 1e-3f);
    EXPECT_NEAR(bottom.b, fill.b * 0.55f, 1e-3f);
    // On the rim: the outline colour, opaque.
    const vec4 rim = ShapeColor(s, {0, 47}, fill, pixel);
    EXPECT_NEAR(rim.g, 1.0f, 1e-3f);
    EXPECT_NEAR(rim.a, 1.0f, 1e-3f);
    // Outside: the glow, weaker further out, nothing past its reach; a cut corner glows too.
    const vec4 near = ShapeColor(s, {0, 55}, fill, pixel);
    const vec4 far = ShapeColor(s, {0, 70}, fill, pixel);
    EXPECT_NEAR(near.r, 1.0f, 1e-3f);
    EXPECT_NEAR(near.g, 0.0f, 1e-3f);
    EXPECT_GT(near.a, far.a);
    EXPECT_GT(far.a, 0.0f);
    EXPECT_EQ(ShapeColor(s, {0, 81}, fill, pixel).a, 0.0f);
    // Just outside the rounded corner, though inside the rect: glow, not fill.
    const vec4 corner = ShapeColor(s, {99, 49}, fill, pixel);
    EXPECT_LT(corner.a, 0.8f);
    EXPECT_NEAR(corner.r, 1.0f, 1e-3f);
}

TEST(ShapeColor, EdgesAreSmoothedOverOnePixel) {
    QuadShape s;
    s.kind = ShapeKind::Ellipse;
    s.halfSize = {50, 50};
    const vec4 fill{1, 1, 1, 1};
    for (const float pixel : {1.0f, 4.0f}) {
        SCOPED_TRACE(pixel);
        EXPECT_NEAR(ShapeColor(s, {50, 0}, fill, pixel).a, 0.5f, 1e-3f);
        EXPECT_NEAR(ShapeColor(s, {50 - pixel, 0}, fill, pixel).a, 1.0f, 1e-3f);
        EXPECT_EQ(ShapeColor(s, {50 + pixel, 0}, fill, pixel).a, 0.0f);
    }
}

const nlohmann::json kShapedImage = R"({"name": "Button", "components": [
    {"type": "RectTransform", "fields": {"sizeDelta": [300, 100]}},
    {"type": "Image", "fields": {"color": [1, 0, 1, 1], "shape": 1, "cornerRadius": 50, "outlineWidth": 4,
        "outlineColor": [0, 1, 1, 1], "glowSize": 24, "glowColor": [1, 0, 1, 0.6], "gradientColor": [0.5, 0.2, 0.8, 1]}}]})"_json;

TEST(ImageShape, RoundTripsThroughTemplateFiles) {
    const auto node = engine::NodeFromJson(kShapedImage, "button.json");
    const auto* image = node->GetComponent<engine::ui::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->shape, ShapeKind::RoundedRect);
    EXPECT_EQ(image->cornerRadius, 50.0f);
    EXPECT_EQ(image->outlineWidth, 4.0f);
    EXPECT_EQ(image->outlineColor, vec4(0, 1, 1, 1));
    EXPECT_EQ(image->glowSize, 24.0f);
    EXPECT_EQ(image->glowColor, vec4(1, 0, 1, 0.6f));
    EXPECT_EQ(image->gradientColor, vec4(0.5f, 0.2f, 0.8f, 1));
    const auto again = engine::NodeFromJson(engine::NodeToJson(*node), "copy");
    EXPECT_EQ(engine::NodeToJson(*again), engine::NodeToJson(*node));
}

TEST(ImageShape, BadValuesAreRefusedNamingTheField) {
    const std::pair<const char*, nlohmann::json> cases[] = {
        {"shape", 4}, {"shape", -1}, {"cornerRadius", -2}, {"outlineWidth", -0.5}, {"glowSize", -10}};
    for (const auto& [field, value] : cases) {
        SCOPED_TRACE(field);
        nlohmann::json j = kShapedImage;
        j["components"][1]["fields"][field] = value;
        try {
            engine::NodeFromJson(j, "button.json");
            ADD_FAILURE() << "accepted";
        } catch (const engine::AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(field), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("button.json"), std::string::npos) << e.what();
        }
    }
}

class ShapedDrawTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::ui::Screen::Reset();
        canvas_ = engine::Node::Create("Canvas");
        canvas_->AddComponent<engine::ui::RectTransform>();
        canvas_->AddComponent<engine::ui::Canvas>();
        canvas_->AddComponent<engine::ui::CanvasScaler>();
        engine::Node* n = engine::Node::Create("Button", canvas_);
        n->AddComponent<engine::ui::RectTransform>()->sizeDelta = {300, 100};
        image_ = n->AddComponent<engine::ui::Image>();
    }
    void TearDown() override {
        engine::ui::Screen::Reset();
        EngineTest::TearDown();
    }
    std::vector<engine::ui::CanvasQuad> Draw() {
        engine::ui::CanvasDrawList list;
        list.AddScene(eng().scene());
        return list.quads();
    }
    engine::Node* canvas_ = nullptr;
    engine::ui::Image* image_ = nullptr;
};

// Headless runs draw nothing, but the list holds what the window would draw.
TEST_F(ShapedDrawTest, AShapedImageReachesOutForItsGlowAndCarriesItsField) {
    image_->shape = ShapeKind::RoundedRect;
    image_->cornerRadius = 30;
    image_->glowSize = 20;
    image_->glowColor = {0, 1, 1, 0.5f};
    auto quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    const auto& q = quads[0];
    EXPECT_EQ(q.shape.kind, ShapeKind::RoundedRect);
    EXPECT_EQ(q.shape.halfSize, vec2(150, 50));
    EXPECT_EQ(q.shape.radius, 30.0f);
    const float width = q.corners[1].x - q.corners[0].x;
    const float height = q.corners[3].y - q.corners[0].y;
    EXPECT_GT(width, 300.0f + 2 * 20);
    EXPECT_GT(height, 100.0f + 2 * 20);
    // Each corner's place in the element matches where it is drawn (one unit a pixel here).
    for (std::size_t i = 0; i < 4; ++i) {
        const vec2 centre = (q.corners[0] + q.corners[2]) * 0.5f;
        EXPECT_NEAR(q.shape.local[i].x, q.corners[i].x - centre.x, 1e-3f);
        EXPECT_NEAR(q.shape.local[i].y, centre.y - q.corners[i].y, 1e-3f) << "y is up in the element";
    }

    // A clear fill with a rim is still drawn; with nothing visible, nothing is.
    image_->color.a = 0;
    image_->outlineWidth = 3;
    EXPECT_EQ(Draw().size(), 1u);
    image_->glowSize = 0;
    image_->outlineColor.a = 0;
    EXPECT_TRUE(Draw().empty());
    image_->outlineColor.a = 1;
    canvas_->AddComponent<engine::ui::CanvasGroup>()->alpha = 0;
    EXPECT_TRUE(Draw().empty()) << "a hidden group hides the rim too";
}

TEST_F(ShapedDrawTest, AFilledShapeGrowsOnlyPastTheRectsOwnEdges) {
    image_->shape = ShapeKind::RoundedRect;
    image_->cornerRadius = 50;
    image_->glowSize = 10;
    image_->type = engine::ui::ImageType::Filled;
    image_->SetFillAmount(0.5f);
    const auto quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    const auto& q = quads[0];
    // The left end reaches out for the glow, the cut in the middle does not.
    EXPECT_NEAR(q.shape.local[1].x, 0.0f, 1e-3f);
    EXPECT_LT(q.shape.local[0].x, -160.0f);
}

}  // namespace
