#include <string>

#include <gtest/gtest.h>

#include "engine/render/ui_draw_list.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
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
        n->AddComponent<ui::Canvas>()->sortingOrder = order;
        n->AddComponent<ui::CanvasScaler>();
        return n;
    }
    // Anchored at the canvas's bottom-left corner, pivot bottom-left.
    ui::Image* MakeImage(Node* parent, const std::string& name, glm::vec2 pos, glm::vec2 size,
                         glm::vec4 color = glm::vec4(1)) {
        Node* n = Node::Create(name, parent);
        auto* rt = n->AddComponent<ui::RectTransform>();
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
    ui::Image* half = MakeImage(canvas_, "bar", {100, 1800}, {400, 40}, {0, 1, 0, 0.5f});
    half->type = ui::ImageType::Filled;
    half->SetFillAmount(0.25f);
    MakeImage(canvas_, "clear", {0, 0}, {50, 50}, {1, 1, 1, 0});
    MakeImage(canvas_, "hidden", {0, 0}, {50, 50})->node()->SetActive(false);
    MakeImage(canvas_, "off", {0, 0}, {50, 50})->SetEnabled(false);
    Node* faded = Node::Create("faded", canvas_);
    faded->AddComponent<ui::RectTransform>();
    faded->AddComponent<ui::CanvasGroup>()->alpha = 0.5f;
    MakeImage(faded, "inGroup", {0, 0}, {10, 10}, {1, 1, 1, 0.8f});
    Node* top = MakeCanvas("Top", 5);
    MakeImage(top, "overlay", {540, 960}, {1080, 1920}, {0, 0, 1, 1});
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
    EXPECT_FLOAT_EQ(q[2].color.a, 0.4f);
    EXPECT_EQ(q[3].max, glm::vec2(1, 960));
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

}  // namespace
