/*
 * Checks the marquee arithmetic on its own, then two components that scroll text frame by frame.
 * The first test calls ScrollMarquee on detached nodes with a chosen position, direction and time
 * step, so no frames are run. The second builds a canvas, mask and label, advances frames with
 * Step, and reads back the label's position and the mask's width. Movement and mask resizing show
 * up only after a further Step, so the order of calls and steps matters.
 */
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "hud/mask_moving_text.h"
#include "hud/move_text.h"
#include "test_support.h"

namespace lumo {
namespace {

using engine::ui::RectTransform;

RectTransform* Rect(engine::Node* n, float width, float x = 0.0f, float pivotX = 0.5f) {
    auto* r = n->AddComponent<RectTransform>();
    r->sizeDelta = {width, 40.0f};
    r->anchoredPosition = {x, 0.0f};
    r->pivot = {pivotX, 0.5f};
    return r;
}

TEST(MarqueeScroll, MovesAndWrapsAroundTheMask) {
    auto maskNode = engine::Node::CreateDetached("mask");
    auto textNode = engine::Node::CreateDetached("text");
    // Mask 200 wide at x 10 with pivot 0.25; text 300 wide. Bounds: 10 - 50 - 225 = -265 and
    // 10 + 150 + 75 = 235.
    RectTransform* mask = Rect(maskNode.get(), 200.0f, 10.0f, 0.25f);
    RectTransform* text = Rect(textNode.get(), 300.0f);
    // start x, moving right, dt, expected x
    const std::vector<std::tuple<float, bool, float, float>> cases = {
        {0, true, 0.1f, 10},       {0, false, 0.1f, -10},      {230, true, 0.1f, -265},
        {235, true, 0.0f, 235},    {-260, false, 0.1f, 235},   {-265, false, 0.0f, -265},
    };
    // A step of 0.1 s moves 100 * 0.1 = 10 units. From 230 going right, 240 passes 235 and lands
    // on -265; from -260 going left, -270 passes -265 and lands on 235. The overshoot is dropped,
    // and the rows with dt 0 show that standing exactly on a bound does not wrap.
    for (auto [start, right, dt, expected] : cases) {
        text->anchoredPosition.x = start;
        ScrollMarquee(*mask, *text, right, 100.0f, dt);
        EXPECT_FLOAT_EQ(text->anchoredPosition.x, expected) << "from " << start << (right ? " right" : " left");
    }
    // A text that fits its mask sits still at 0.
    text->sizeDelta.x = 150.0f;
    // Starting at 42 tells a reset to 0 apart from a normal move, which would give 52.
    text->anchoredPosition.x = 42.0f;
    ScrollMarquee(*mask, *text, true, 100.0f, 0.1f);
    EXPECT_FLOAT_EQ(text->anchoredPosition.x, 0.0f);
}

class MarqueeTest : public test::EngineTest {};

TEST_F(MarqueeTest, ComponentsScrollOnlyWhileOn) {
    engine::Node* canvas = engine::Node::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    engine::Node* maskNode = engine::Node::Create("mask", canvas);
    Rect(maskNode, 200.0f);
    engine::Node* textNode = engine::Node::Create("label", maskNode);
    RectTransform* text = Rect(textNode, 400.0f);
    textNode->AddComponent<engine::ui::Text>();
    auto* move = maskNode->AddComponent<MoveText>();
    move->TexTransform = "label";
    move->MaxWidth = 250.0f;
    Step();

    Step(5);
    EXPECT_FLOAT_EQ(text->anchoredPosition.x, 0.0f) << "off when made";
    move->SetOn();
    move->IsMovingRight = true;
    Step(5);
    EXPECT_NEAR(text->anchoredPosition.x, 10.0f, 1e-4f) << "100 units per second";
    // Switching off freezes the label where it stands; it does not return to 0.
    move->SetOff();
    Step(5);
    EXPECT_NEAR(text->anchoredPosition.x, 10.0f, 1e-4f);

    // The mask follows the text's width a frame later, capped at MaxWidth, keeping its height.
    move->SetText("a much longer song title");
    EXPECT_EQ(textNode->GetComponent<engine::ui::Text>()->text, "a much longer song title");
    EXPECT_FLOAT_EQ(move->maskRect()->rect().width, 200.0f);
    Step();
    EXPECT_FLOAT_EQ(move->maskRect()->rect().width, 250.0f);
    EXPECT_FLOAT_EQ(move->maskRect()->rect().height, 40.0f);
    // 120 is below MaxWidth, so the mask takes the text's own width, where the earlier 400 was cut
    // to 250.
    text->sizeDelta.x = 120.0f;
    move->SetText("short");
    Step();
    EXPECT_FLOAT_EQ(move->maskRect()->rect().width, 120.0f);

    // The mask-side variant moves its own rect.
    engine::Node* other = engine::Node::Create("other", maskNode);
    RectTransform* own = Rect(other, 600.0f);
    auto* masked = other->AddComponent<MaskMovingText>();
    Step();
    masked->SetOn();
    Step(5);
    EXPECT_NEAR(own->anchoredPosition.x, -10.0f, 1e-4f) << "leftwards by default";
}

}  // namespace
}  // namespace lumo
