/*
 * Pointer input is queued, a frame is stepped, and the strings a Listener logged are compared with
 * the expected sequence. The fixture tests send presses, moves and releases through PointerInput
 * to a full-screen image that carries the PointerHandleEvent relay, and also check its TriggerDown
 * and TriggerDrag flags. The callback list tests skip input altogether and call Invoke on a list
 * of their own. The last test covers the RectTransform helpers, which share nothing with the relay
 * but the engine.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/pointer_input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "framework/ui/node_util.h"
#include "framework/ui/pointer_handle_event.h"
#include "framework/ui/rect_transform_extension.h"
#include "test_support.h"

namespace {

using engine::Node;
using engine::input::PointerInput;
using engine::ui::PointerEventData;
using framework::PointerHandleEvent;
using framework::PointerInterruptType;
using glm::vec2;

// Subscribes the way the run controller does: remove first, then add.
class Listener : public engine::Component {
public:
    std::vector<std::string> calls;
    // Removing before adding keeps one subscription per event however often this runs. With
    // interrupts set to false the method returns early, so OnInterrupt has no subscriber at all,
    // which is a case of its own for the relay.
    void Listen(PointerHandleEvent& h, bool interrupts = true) {
        h.OnDown.Unsubscribe(this, &Listener::TouchStart);
        h.OnDown.Subscribe(this, &Listener::TouchStart);
        h.OnUp.Unsubscribe(this, &Listener::TouchEnd);
        h.OnUp.Subscribe(this, &Listener::TouchEnd);
        h.OnDragEvent.Unsubscribe(this, &Listener::TouchMove);
        h.OnDragEvent.Subscribe(this, &Listener::TouchMove);
        if (!interrupts) return;
        h.OnInterrupt.Unsubscribe(this, &Listener::Interrupted);
        h.OnInterrupt.Subscribe(this, &Listener::Interrupted);
    }
    void TouchStart(const PointerEventData&) { calls.push_back("down"); }
    void TouchEnd(const PointerEventData&) { calls.push_back("up"); }
    // The horizontal delta is cut to a whole number so that the log holds exact text: a move from
    // x 500 to x 530 gives "drag 30".
    void TouchMove(const PointerEventData& d) { calls.push_back("drag " + std::to_string(int(d.delta.x))); }
    void Interrupted(PointerInterruptType t) {
        // Any value other than InterruptDown is logged as a drag interrupt.
        calls.push_back(t == PointerInterruptType::InterruptDown ? "interrupt down" : "interrupt drag");
    }
    // Has the same signature as TouchStart, so that callbacks with one owner can differ in the
    // method alone.
    void Other(const PointerEventData&) { calls.push_back("other"); }
};

// A full-screen touch area with the relay on it, fed through the input queue.
class PointerHandleEventTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        lumo::test::RegisterAllComponents();
        PointerInput::Instance().Install(eng());
        Node* canvas = Node::Create("Game_2D");
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        canvas->AddComponent<engine::ui::CanvasScaler>();
        area = Node::Create("touchArea", canvas);
        auto* rt = area->AddComponent<engine::ui::RectTransform>();
        // Anchors at both corners with a zero sizeDelta stretch the area over its whole parent, so
        // a press at (500, 900) lands on it.
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        // Zero alpha makes the image invisible, yet it still has to catch the pointer;
        // raycastTarget decides that, not the colour.
        area->AddComponent<engine::ui::Image>()->color.a = 0.0f;
        handle = area->AddComponent<PointerHandleEvent>();
        listener = Node::Create("Controller")->AddComponent<Listener>();
        Step();
    }
    void TearDown() override {
        EngineTest::TearDown();
    }
    // Press and move are queued before a single Step, so both are handled in the same frame and
    // the drag has a delta of 30 in x.
    void PressAndDrag() {
        auto& in = PointerInput::Instance();
        in.QueuePress(0, {500, 900});
        in.QueueMove(0, {530, 900});
        Step();
    }
    void Release() {
        PointerInput::Instance().QueueRelease(0, {530, 900});
        Step();
    }

    Node* area = nullptr;
    PointerHandleEvent* handle = nullptr;
    Listener* listener = nullptr;
};

TEST_F(PointerHandleEventTest, FocusLossInterruptsAPressOnce) {
    listener->Listen(*handle);
    PointerInput::Instance().QueuePress(0, {500, 900});
    Step();
    ASSERT_TRUE(handle->TriggerDown);

    // The first loss ends the press and clears TriggerDown. The second loss finds no press to
    // interrupt, so the log must not grow.
    eng().SetFocus(false);
    eng().SetFocus(true);
    eng().SetFocus(false);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"down", "interrupt down"}));
    EXPECT_FALSE(handle->TriggerDown);
}

TEST_F(PointerHandleEventTest, DisablingDuringADragInterruptsPressThenDrag) {
    listener->Listen(*handle);
    PressAndDrag();
    ASSERT_TRUE(handle->TriggerDown && handle->TriggerDrag);

    // Disabling in mid-drag has to report both states, the press before the drag, and clear both
    // flags at once, because the later release no longer reaches the relay.
    handle->SetEnabled(false);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"down", "drag 30", "interrupt down", "interrupt drag"}));
    EXPECT_FALSE(handle->TriggerDown || handle->TriggerDrag);
    Release();
    EXPECT_EQ(listener->calls.size(), 4u) << "a disabled relay hears nothing";
}

TEST_F(PointerHandleEventTest, WithoutInterruptSubscribersTheFlagsStay) {
    listener->Listen(*handle, /*interrupts=*/false);
    PressAndDrag();
    // Without a subscriber to OnInterrupt the focus loss leaves both flags set, and the release is
    // what clears them.
    eng().SetFocus(false);
    EXPECT_TRUE(handle->TriggerDown && handle->TriggerDrag);
    Release();
    EXPECT_FALSE(handle->TriggerDown || handle->TriggerDrag);
}

TEST_F(PointerHandleEventTest, SettingUpTwiceCallsEachCallbackOnce) {
    listener->Listen(*handle);
    listener->Listen(*handle);
    PressAndDrag();
    Release();
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"down", "drag 30", "up"}));
}

TEST_F(PointerHandleEventTest, RemoveAllDuringAPressStillClearsTheFlag) {
    listener->Listen(*handle);
    PointerInput::Instance().QueuePress(0, {500, 900});
    Step();
    // The callbacks are gone before the finger lifts, so no "up" is logged, but the relay must
    // still see the release and clear its own flag.
    handle->RemoveAllEvent();
    Release();
    EXPECT_FALSE(handle->TriggerDown);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"down"}));
}

TEST_F(PointerHandleEventTest, ForbiddenTouchAreaGetsNothing) {
    listener->Listen(*handle);
    // Only the image changes here; the relay stays enabled and subscribed. With no raycast target
    // under the pointer, no event reaches it.
    area->GetComponent<engine::ui::Image>()->raycastTarget = false;
    PressAndDrag();
    Release();
    EXPECT_TRUE(listener->calls.empty());
}

TEST(PointerCallbackList, UnsubscribeRemovesTheLatestEqualCallback) {
    engine::Engine eng;
    Listener* a = Node::Create("A")->AddComponent<Listener>();
    Listener* b = Node::Create("B")->AddComponent<Listener>();
    PointerHandleEvent::PointerCallbacks list;
    int anonymous = 0;
    list.Subscribe(a, &Listener::TouchStart);
    list.Subscribe(b, &Listener::TouchStart);
    list.Subscribe(a, &Listener::Other);
    list.Subscribe([&](const PointerEventData&) { ++anonymous; });
    list.Subscribe(a, &Listener::TouchStart);
    // The list holds TouchStart of a both first and last. Taking out the last one leaves a with
    // "down" then "other"; taking out the first would give "other" then "down", so the check on
    // a->calls shows which entry went.
    list.Unsubscribe(a, &Listener::TouchStart);
    list.Unsubscribe(b, &Listener::Other);  // never subscribed: nothing happens
    // Five were subscribed and one was removed. The pair of b and Other matches nothing, although
    // each half of it occurs in the list.
    EXPECT_EQ(list.size(), 4u);

    PointerEventData d;
    list.Invoke(d);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"down", "other"}));
    EXPECT_EQ(b->calls, (std::vector<std::string>{"down"}));
    EXPECT_EQ(anonymous, 1);

    // From here on a points to a destroyed component and must not be read, so only b is checked:
    // its second "down" shows that the call went on past the dead owner.
    eng.DestroyImmediate(a->node());
    list.Invoke(d);  // a destroyed owner is skipped
    EXPECT_EQ(b->calls.size(), 2u);
}

// A callback that changes its own list mid-call: the call finishes with the list it started
// with, the change shows from the next call, and a copy of the list keeps its own callbacks.
TEST(PointerCallbackList, ChangesDuringACallApplyFromTheNext) {
    engine::Engine eng;
    Listener* a = Node::Create("A")->AddComponent<Listener>();
    PointerHandleEvent::PointerCallbacks list;
    std::vector<std::string> order;
    // This callback swaps the listener for a new callback while the list is running. One goes and
    // one comes, so the size is 2 before and after.
    list.Subscribe([&](const PointerEventData&) {
        order.push_back("first");
        list.Unsubscribe(a, &Listener::TouchStart);
        list.Subscribe([&](const PointerEventData&) { order.push_back("added"); });
    });
    list.Subscribe(a, &Listener::TouchStart);
    // The copy is taken before the first call, so the changes made during that call must not show
    // up in it.
    const PointerHandleEvent::PointerCallbacks copy = list;

    PointerEventData d;
    list.Invoke(d);
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    EXPECT_EQ(a->calls, (std::vector<std::string>{"down"}));  // removed mid-call, still called
    EXPECT_EQ(list.size(), 2u);

    order.clear();
    // Drops both the self-changing callback and the "added" one, so "fresh" is alone in the next
    // call.
    list.RemoveAll();
    list.Subscribe([&](const PointerEventData&) { order.push_back("fresh"); });
    list.Invoke(d);
    EXPECT_EQ(order, (std::vector<std::string>{"fresh"}));

    order.clear();
    EXPECT_EQ(copy.size(), 2u);
    // The copied callback captured `list` by reference, so it changes that list again and not the
    // copy being invoked. The listener is therefore still called, which adds its second "down".
    copy.Invoke(d);  // the copy still holds the first callback and the listener
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    EXPECT_EQ(a->calls, (std::vector<std::string>{"down", "down"}));
}

TEST(NodeUtil, SettersChangeOneThing) {
    engine::Engine eng;
    Node* canvas = Node::Create("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    Node* n = Node::Create("Bar", canvas);
    auto* rt = n->AddComponent<engine::ui::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0.5f};  // stretched: the height comes partly from the anchors
    rt->sizeDelta = {-40, 10};

    // Since the anchors already supply half of the parent's height, writing 300 straight into
    // sizeDelta.y would make the bar too tall. The width must stay as it was: 1080 from the
    // anchors less 40 from sizeDelta.x.
    framework::NodeUtil::SetHeight(n, 300);
    EXPECT_FLOAT_EQ(framework::NodeUtil::GetHeight(n), 300);
    EXPECT_FLOAT_EQ(rt->rect().width, 1080 - 40);
    framework::RectTransformExtension::SetAnchoredPosition(n, {5, 6});
    // Each setter may touch only its own axis: (5, 6) becomes (7, 6) here and (7, 8) after the
    // next call. A setter that reset the other axis would fail the comparison.
    framework::RectTransformExtension::SetAnchoredPositionX(rt, 7);
    framework::NodeUtil::SetAnchoredPosY(n, 8);
    EXPECT_EQ(rt->anchoredPosition, vec2(7, 8));
    EXPECT_FLOAT_EQ(framework::NodeUtil::GetAnchoredPosY(n), 8);
    EXPECT_THROW(framework::NodeUtil::GetHeight(canvas->parent()), std::invalid_argument);
    // The node exists but has no RectTransform, and that alone must be refused with an exception.
    EXPECT_THROW(framework::NodeUtil::SetAnchoredPosY(Node::Create("Plain"), 1), std::invalid_argument);
}

}  // namespace
