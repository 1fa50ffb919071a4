/*
 * Drives the UI event system with queued pointer input and checks which nodes hear about it. A
 * test builds canvases and images in the scene, queues presses, moves, releases or wheel turns on
 * PointerInput, then calls Step() to have them routed. Recorder components write what reaches them
 * through gLog into the running fixture's log; hit tests skip the input and ask
 * EventSystem::Raycast directly. Screen positions have y down and canvas positions y up, so an
 * image placed at y +500 is touched at mid.y - 500.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/builtin/builtin_components.h"
#include "engine/input/pointer_input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "test_support.h"

namespace {

using engine::Node;
using engine::input::PointerInput;
using engine::ui::EventSystem;
using engine::ui::PointerEventData;
using glm::vec2;

// Points at the fixture's log from SetUp to TearDown and is null otherwise. Recorder::Log follows
// it without a null check, so a Recorder must not receive events outside that span.
std::vector<std::string>* gLog = nullptr;

// Logs every pointer event it gets as "node:event", drags with their delta.
class Recorder : public engine::Component,
                 public engine::ui::IPointerDownHandler,
                 public engine::ui::IPointerUpHandler,
                 public engine::ui::IPointerClickHandler,
                 public engine::ui::IPointerEnterHandler,
                 public engine::ui::IPointerExitHandler,
                 public engine::ui::IBeginDragHandler,
                 public engine::ui::IDragHandler,
                 public engine::ui::IEndDragHandler {
public:
    void OnPointerDown(const PointerEventData&) override { Log("down"); }
    void OnPointerUp(const PointerEventData&) override { Log("up"); }
    void OnPointerClick(const PointerEventData&) override { Log("click"); }
    void OnPointerEnter(const PointerEventData&) override { Log("enter"); }
    void OnPointerExit(const PointerEventData&) override { Log("exit"); }
    void OnBeginDrag(const PointerEventData&) override { Log("begin"); }
    void OnDrag(const PointerEventData& d) override { Log(fmt::format("drag {},{}", d.delta.x, d.delta.y)); }
    void OnEndDrag(const PointerEventData&) override { Log("end"); }
    void Log(const std::string& what) { gLog->push_back(name() + ":" + what); }
};

class EventSystemTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterEngineComponents();
        PointerInput::Instance().Install(eng());
        gLog = &log;
    }
    void TearDown() override {
        EngineTest::TearDown();
        gLog = nullptr;
    }

    static Node* MakeCanvas(const char* name, int order) {
        Node* n = Node::Create(name);
        n->AddComponent<engine::ui::RectTransform>();
        n->AddComponent<engine::ui::Canvas>()->sortingOrder = order;
        n->AddComponent<engine::ui::CanvasScaler>();
        return n;
    }
    // A centred image: `centre` is its offset from the parent's centre, in canvas units.
    static Node* MakeImage(Node* parent, const char* name, vec2 centre, vec2 size) {
        Node* n = Node::Create(name, parent);
        auto* rt = n->AddComponent<engine::ui::RectTransform>();
        // Anchors and pivot keep their defaults, which measure the offset from the parent's centre
        // with y up: {0, 500} lies at mid + (0, -500) on the screen.
        rt->anchoredPosition = centre;
        rt->sizeDelta = size;
        n->AddComponent<engine::ui::Image>();
        return n;
    }
    std::string Hit(vec2 screen) {
        auto* g = EventSystem::Instance().Raycast(screen);
        return g ? g->node()->name() : "-";
    }
    // Press and release are queued at one point before a single Step, so the whole tap is handled
    // in one frame and no movement can turn it into a drag.
    void Tap(vec2 at) {
        auto& in = PointerInput::Instance();
        in.QueuePress(0, at);
        in.QueueRelease(0, at);
        Step();
    }

    std::vector<std::string> log;
    // The screen centre; with the default 1080x1920 screen one canvas unit is one pixel, y flipped.
    const vec2 mid{540.0f, 960.0f};
};

TEST_F(EventSystemTest, HitTestingPicksTheTopmostEligibleGraphic) {
    Node* low = MakeCanvas("Low", 0);
    Node* high = MakeCanvas("High", 5);
    // From mid, A spans x -200 to 200, A2 -100 to 300 and B -150 to 50. So +150 is shared by A and
    // A2, -190 is on A alone, and y 250 is past the largest half-height, 200.
    Node* a = MakeImage(low, "A", {0, 0}, {400, 400});
    Node* a2 = MakeImage(low, "A2", {100, 0}, {400, 400});
    Node* b = MakeImage(high, "B", {-50, 0}, {200, 200});

    EXPECT_EQ(Hit(mid), "B") << "higher sorting order wins although it comes first";
    EXPECT_EQ(Hit(mid + vec2(150, 0)), "A2") << "same canvas: later in hierarchy order wins";
    EXPECT_EQ(Hit(mid + vec2(-190, 0)), "A");
    EXPECT_EQ(Hit(mid + vec2(0, 250)), "-");

    b->GetComponent<engine::ui::Image>()->raycastTarget = false;
    EXPECT_EQ(Hit(mid), "A2");
    a2->GetComponent<engine::ui::Image>()->SetEnabled(false);
    EXPECT_EQ(Hit(mid), "A");
    a2->GetComponent<engine::ui::Image>()->SetEnabled(true);
    // The group stays on A2 to the end of the test, so A is the only candidate left in Low; hiding
    // A or its canvas then leaves nothing to hit.
    a2->AddComponent<engine::ui::CanvasGroup>()->blocksRaycasts = false;
    EXPECT_EQ(Hit(mid), "A") << "a group that lets raycasts through hides its graphics";
    low->GetComponent<engine::ui::Canvas>()->SetEnabled(false);
    EXPECT_EQ(Hit(mid), "-");
    low->GetComponent<engine::ui::Canvas>()->SetEnabled(true);
    a->SetActive(false);
    EXPECT_EQ(Hit(mid), "-");

    // The same through real input: the press lands on the top element only.
    a->SetActive(true);
    b->GetComponent<engine::ui::Image>()->raycastTarget = true;
    a->AddComponent<Recorder>();
    b->AddComponent<Recorder>();
    Tap(mid);
    EXPECT_EQ(log, (std::vector<std::string>{"B:enter", "B:down", "B:up", "B:click", "B:exit"}));
}

// Events that arrive while the system is off are used up by that Step rather than kept for later,
// and the press made before switching off is dropped too.
TEST_F(EventSystemTest, SwitchedOffRoutesNothingAndForgetsPresses) {
    Node* canvas = MakeCanvas("Canvas", 0);
    MakeImage(canvas, "A", {0, 0}, {400, 400})->AddComponent<Recorder>();
    auto& in = PointerInput::Instance();
    in.QueuePress(0, mid);
    Step();
    log.clear();

    EventSystem::Instance().SetEnabled(false);
    in.QueueMove(0, mid + vec2(50, 0));
    in.QueueRelease(0, mid + vec2(50, 0));
    in.QueuePress(1, mid);
    Step();
    EXPECT_TRUE(log.empty());

    EventSystem::Instance().SetEnabled(true);
    // Still on A and well past the drag threshold, so a remembered press would log begin and drag.
    // The repeated A:enter shows that the old hover was forgotten as well, without an exit being
    // sent.
    in.QueueMove(0, mid + vec2(100, 0));
    in.QueueRelease(1, mid);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"A:enter"})) << "no drag or release for presses made while off";
}

// The threshold is measured from the press position, but a delta runs from the previous event of
// the same pointer, here the one with id 3.
TEST_F(EventSystemTest, DragBeginsPastTheThresholdAndCarriesPerEventDeltas) {
    Node* canvas = MakeCanvas("Canvas", 0);
    MakeImage(canvas, "A", {0, 0}, {800, 800})->AddComponent<Recorder>();
    auto& in = PointerInput::Instance();
    in.QueuePress(3, mid);
    in.QueueMove(3, mid + vec2(6, 0));
    in.QueueMove(3, mid + vec2(6, 8));  // exactly 10 px away: not yet a drag
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"A:enter", "A:down"}));
    log.clear();

    // Now sqrt(100 + 64), about 12.8 px, from the press, so the drag begins. Its first delta is
    // 4,0 from the last move at (6, 8), not 10,8 from the press; the third move gives -20 - 10 =
    // -30.
    in.QueueMove(3, mid + vec2(10, 8));
    in.QueueMove(3, mid + vec2(10, 8));  // no movement, no drag event
    in.QueueMove(3, mid + vec2(-20, 8));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"A:begin", "A:drag 4,0", "A:drag -30,0"}));
    EXPECT_TRUE(EventSystem::Instance().pointer(3)->dragging);
    log.clear();

    // Released where the last move ended, so no further drag is logged; end comes before up.
    in.QueueRelease(3, mid + vec2(-20, 8));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"A:end", "A:up", "A:exit"})) << "a drag is never a click";
}

TEST_F(EventSystemTest, ClickNeedsReleaseOverThePressedObjectAndAnInteractableButton) {
    Node* canvas = MakeCanvas("Canvas", 0);
    Node* a = MakeImage(canvas, "A", {0, 0}, {200, 200});
    MakeImage(canvas, "Other", {0, 500}, {200, 200});
    auto* button = a->AddComponent<engine::ui::Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    auto& in = PointerInput::Instance();
    in.QueuePress(0, mid);
    // About 7 px of travel stays under the 10 px drag threshold, so this still counts as a click.
    in.QueueMove(0, mid + vec2(5, 5));
    in.QueueRelease(0, mid + vec2(5, 5));
    Step();
    EXPECT_EQ(clicks, 1);

    in.QueuePress(0, mid);
    in.QueueRelease(0, mid + vec2(0, -500));  // over "Other"
    Step();
    EXPECT_EQ(clicks, 1);

    // A's own group keeps its defaults and does not shield the button from the canvas group above
    // it. Once that one is interactable again, the button's own flag is enough to block clicks.
    a->AddComponent<engine::ui::CanvasGroup>();
    canvas->AddComponent<engine::ui::CanvasGroup>()->interactable = false;
    Tap(mid);
    EXPECT_EQ(clicks, 1) << "an enclosing group that is not interactable cuts clicks";
    canvas->GetComponent<engine::ui::CanvasGroup>()->interactable = true;
    button->interactable = false;
    Tap(mid);
    EXPECT_EQ(clicks, 1);
    button->interactable = true;
    Tap(mid);
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, AClickReachesOnlyTheTopmostOfOverlappingButtons) {
    Node* low = MakeCanvas("Low", 0);
    Node* high = MakeCanvas("High", 2);
    std::vector<std::string> clicked;
    auto button = [&](Node* parent, const char* name, vec2 centre) {
        Node* n = MakeImage(parent, name, centre, {300, 300});
        n->AddComponent<engine::ui::Button>()->onClick.AddListener([&clicked, name] { clicked.push_back(name); });
        return n;
    };
    button(high, "Popup", {0, 0});
    button(low, "Under", {0, 0});
    // Popup and Under cover x -150 to 150 from mid, Later -50 to 250: all three overlap at mid,
    // and +200 is on Later alone.
    Node* later = button(low, "Later", {100, 0});

    Tap(mid);
    Tap(mid + vec2(200, 0));  // only the later sibling is there
    EXPECT_EQ(clicked, (std::vector<std::string>{"Popup", "Later"}));

    // A group that lets the pointer through hands the click to what lies beneath.
    high->AddComponent<engine::ui::CanvasGroup>()->blocksRaycasts = false;
    // Later also covers mid and comes after Under, so it would take the click if left active.
    later->SetActive(false);
    Tap(mid);
    EXPECT_EQ(clicked.back(), "Under");
}

// Panel and Mid have no Image, so they are not hit themselves and hear events only through a
// child. Enter and exit go to the enabled handlers along the chain, while a press on Left goes to
// Panel, the nearest enabled handler above it.
TEST_F(EventSystemTest, EventsBubbleToTheNearestAncestorHandler) {
    Node* canvas = MakeCanvas("Canvas", 0);
    Node* panel = Node::Create("Panel", canvas);
    panel->AddComponent<engine::ui::RectTransform>()->sizeDelta = {1000, 1000};
    panel->AddComponent<Recorder>();
    Node* mid_ = Node::Create("Mid", panel);
    mid_->AddComponent<engine::ui::RectTransform>();
    mid_->AddComponent<Recorder>()->SetEnabled(false);  // disabled handlers are passed over
    MakeImage(mid_, "Left", {-100, 0}, {100, 100});
    MakeImage(mid_, "Right", {100, 0}, {100, 100})->AddComponent<Recorder>();

    auto& in = PointerInput::Instance();
    in.QueueMove(0, mid + vec2(-100, 0));  // hover Left: enter goes up the chain
    in.QueueMove(0, mid + vec2(100, 0));   // to Right: Panel stays entered
    in.QueueMove(0, mid + vec2(0, 400));   // nothing under the pointer
    Step();
    // Moving from Left to Right logs only Right:enter, as Panel is in both chains. On leaving, the
    // ancestor's exit comes before the child's.
    EXPECT_EQ(log, (std::vector<std::string>{"Panel:enter", "Right:enter", "Panel:exit", "Right:exit"}));
    log.clear();

    // The move ends at -130, still on Left (-150 to -50) but past the threshold, so the drag
    // events bubble to Panel and no click follows.
    in.QueuePress(0, mid + vec2(-100, 0));
    in.QueueMove(0, mid + vec2(-130, 0));
    in.QueueRelease(0, mid + vec2(-130, 0));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"Panel:enter", "Panel:down", "Panel:begin", "Panel:drag -30,0",
                                             "Panel:end", "Panel:up", "Panel:exit"}));
    log.clear();
    Tap(mid + vec2(-100, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"Panel:enter", "Panel:down", "Panel:up", "Panel:click", "Panel:exit"}));
}

TEST_F(EventSystemTest, CanvasScalesFromTheScreenMatchingWidth) {
    struct Case {
        vec2 screen;
        float match;
        float scale;
        vec2 size;
    };
    // The scale is a screen side over the 1080x1920 reference: match 0 takes the width, 540 / 1080
    // = 0.5, and match 1 the height, 2560 / 1920. The canvas size is the screen divided by that
    // scale, so 1080x2400 keeps its extra height.
    for (const Case& c : {Case{{540, 960}, 0.0f, 0.5f, {1080, 1920}}, Case{{1080, 2400}, 0.0f, 1.0f, {1080, 2400}},
                          Case{{1440, 2560}, 1.0f, 2560.0f / 1920.0f, {1080, 1920}}}) {
        EventSystem::Instance().SetScreenSize(c.screen);
        Node* n = MakeCanvas("Canvas", 0);
        n->GetComponent<engine::ui::CanvasScaler>()->matchWidthOrHeight = c.match;
        auto* canvas = n->GetComponent<engine::ui::Canvas>();
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale) << c.screen.x;
        EXPECT_NEAR(canvas->size().x, c.size.x, 1e-3f) << c.screen.x;
        EXPECT_NEAR(canvas->size().y, c.size.y, 1e-3f) << c.screen.x;
        eng().DestroyImmediate(n);
    }

    // On a 540x960 screen a 100-unit square at the centre is 50 pixels wide.
    EventSystem::Instance().SetScreenSize({540, 960});
    Node* canvas = MakeCanvas("Canvas", 0);
    MakeImage(canvas, "A", {0, 0}, {100, 100});
    EXPECT_EQ(Hit({270 + 24, 480 - 24}), "A");
    EXPECT_EQ(Hit({270 + 26, 480}), "-");

    // A top-left anchored element: corners in canvas units, y up from the bottom.
    Node* corner = Node::Create("Corner", canvas);
    auto* rt = corner->AddComponent<engine::ui::RectTransform>();
    // The top edge is 1920 - 20 = 1900 and the bottom 1900 - 50 = 1850, with x from 10 to 110.
    // Corner 0 is bottom-left and corner 2 top-right; the screen scale of 0.5 does not enter.
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
    rt->anchoredPosition = {10, -20};
    rt->sizeDelta = {100, 50};
    auto corners = rt->GetWorldCorners();
    EXPECT_EQ(corners[0], vec2(10, 1850));
    EXPECT_EQ(corners[2], vec2(110, 1900));
    // Stretched to its parent minus a margin, then scaled about its pivot by the node.
    Node* fill = Node::Create("Fill", canvas);
    auto* f = fill->AddComponent<engine::ui::RectTransform>();
    f->anchorMin = {0, 0};
    f->anchorMax = {1, 1};
    // With stretched anchors sizeDelta is added to the parent's size: 1080 - 80 = 1000 by 1920 -
    // 120 = 1800. rect() is measured from the pivot, here the centre, hence -500, -900.
    f->sizeDelta = {-80, -120};
    EXPECT_EQ(f->rect(), (engine::ui::Rect{-500, -900, 1000, 1800}));
    // Halved to 500x900 about the pivot at (540, 960), so the lower left corner is 540 - 250 = 290
    // and 960 - 450 = 510.
    fill->SetLocalScale({0.5f, 0.5f, 1});
    EXPECT_EQ(f->canvasRect(), (engine::ui::Rect{290, 510, 500, 900}));
    // The wanted height becomes a delta against the stretched anchors, 1000 - 1920 = -920; the
    // width's delta is untouched and the node's scale plays no part.
    f->SetSizeWithCurrentAnchors(engine::ui::RectTransform::Axis::Vertical, 1000);
    EXPECT_EQ(f->sizeDelta, vec2(-80, -920));
}

TEST_F(EventSystemTest, InterfaceComponentsTravelThroughTemplates) {
    auto tmpl = Node::CreateDetached("Canvas");
    tmpl->AddComponent<engine::ui::RectTransform>();
    tmpl->AddComponent<engine::ui::Canvas>()->sortingOrder = 3;
    tmpl->AddComponent<engine::ui::CanvasScaler>();
    Node* img = Node::Create("Img", tmpl.get());
    auto* rt = img->AddComponent<engine::ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = {1, 0};
    rt->anchoredPosition = {-100, 100};
    auto* image = img->AddComponent<engine::ui::Image>();
    image->sprite = "Ui/touch";
    image->SetFillAmount(0.25f);
    image->color = {1, 0, 0, 0.5f};

    Node* live = tmpl->Instantiate();
    auto* copy = live->Find("Img")->GetComponent<engine::ui::Image>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sprite, "Ui/touch");
    EXPECT_FLOAT_EQ(copy->fillAmount(), 0.25f);
    EXPECT_EQ(copy->color, glm::vec4(1, 0, 0, 0.5f));
    EXPECT_EQ(live->GetComponent<engine::ui::Canvas>()->sortingOrder, 3);
    // Anchored bottom-right with offset (-100, 100) and y up, the image is centred at screen (980,
    // 1820), so a hit there shows that the copied anchors and position work.
    EXPECT_EQ(Hit({1080 - 100, 1920 - 100}), "Img");

    nlohmann::json bad = {{"type", 7}};
    engine::JsonFieldReader reader(bad);
    EXPECT_THROW(copy->Fields(reader), std::invalid_argument);
}

}  // namespace

namespace {

// Keeps the raw scroll deltas in its own list instead of gLog, so a test can compare amounts.
class WheelRecorder : public engine::Component, public engine::ui::IScrollHandler {
public:
    std::vector<glm::vec2> turns;
    void OnScroll(const PointerEventData& d) override { turns.push_back(d.scrollDelta); }
};

TEST_F(EventSystemTest, TheWheelReachesTheNearestScrollHandlerUnderThePointer) {
    Node* canvas = MakeCanvas("Canvas", 0);
    Node* list = Node::Create("List", canvas);
    list->AddComponent<engine::ui::RectTransform>()->sizeDelta = {400, 400};
    auto* wheel = list->AddComponent<WheelRecorder>();
    // List has no Image, so the wheel can reach it only by bubbling up from Row.
    MakeImage(list, "Row", {0, 0}, {300, 100});
    MakeImage(canvas, "Elsewhere", {0, 600}, {300, 100});

    auto& in = PointerInput::Instance();
    in.QueueScroll(0, mid, {0.0f, -2.0f});                   // over a row of the list: bubbles up to it
    in.QueueScroll(0, mid + vec2(0, -600), {0.0f, 1.0f});    // over another element: nobody scrolls
    in.QueueScroll(0, mid + vec2(0, 900), {0.0f, 1.0f});     // over nothing
    Step();
    EXPECT_EQ(wheel->turns, (std::vector<glm::vec2>{{0.0f, -2.0f}}));
    EventSystem::Instance().SetEnabled(false);
    in.QueueScroll(0, mid, {0.0f, 1.0f});
    Step();
    EXPECT_EQ(wheel->turns.size(), 1u) << "switched off, the wheel goes nowhere";
}

}  // namespace
