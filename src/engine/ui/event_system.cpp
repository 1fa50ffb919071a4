/*
 * Turns raw pointer positions into handler calls on scene nodes. PointerDown, PointerMove,
 * PointerUp and PointerScroll each raycast for the topmost graphic, then search upwards from its
 * node for a component that takes the role in question. What one event must tell the next (hover,
 * press, drag, click count) lives in a PointerState per pointer id. Handlers may destroy nodes or
 * reset the system, so nodes are kept as weak references between events and the state is held by a
 * shared pointer during one. The keyboard focus is separate: a single weak reference that typing
 * goes to.
 */
#include "engine/ui/event_system.h"

#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/scene/engine.h"
#include "engine/scene/services.h"
#include "engine/scene/small_list.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"

namespace engine::ui {

namespace {

template <class H>
bool HasHandler(const Node* node) {
    for (std::size_t i = 0; i < node->componentCount(); ++i) {
        Component* c = node->component(i);
        if (c->isActiveAndEnabled() && dynamic_cast<H*>(c)) return true;
    }
    return false;
}

// Runs `call` on every active handler of role H on `node`. Handlers are gathered first, so that
// one destroying or disabling another is seen.
template <class H, class F>
bool Execute(Node* node, F&& call) {
    if (!node) return false;
    SmallList<Weak<Component>, 4> found;
    for (std::size_t i = 0; i < node->componentCount(); ++i) {
        Component* c = node->component(i);
        if (c->isActiveAndEnabled() && dynamic_cast<H*>(c)) found.push_back(c);
    }
    found.ForEach([&](Weak<Component>& w) {
        Component* c = w.get();
        // The cast matched when the list was built and the same object is still behind the weak
        // reference, so it does not give null here.
        if (c && c->isActiveAndEnabled()) call(*dynamic_cast<H*>(c));
    });
    return !found.empty();
}

// The nearest node from `start` up that has an active handler of role H.
template <class H>
Node* HandlerNode(Node* start) {
    for (Node* n = start; n; n = n->parent())
        if (HasHandler<H>(n)) return n;
    return nullptr;
}

// The best candidate so far; sortingOrder means something only once graphic is set.
struct Hit {
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
};

// Depth-first, parent before children, which is what makes "later in hierarchy order" equal
// "visited later". canvas and passThrough are passed by value, so what a node changes reaches its
// own subtree but not its siblings; best is shared by the whole walk.
void CollectHits(Node* node, const Canvas* canvas, bool passThrough, glm::vec2 screenPos, Hit& best) {
    if (!node->activeInHierarchy()) return;
    for (std::size_t i = 0; i < node->componentCount(); ++i) {
        Component* c = node->component(i);
        // The nearest canvas replaces an outer one even when it is disabled, so graphics below a
        // disabled canvas are not hit unless a further canvas lies between.
        if (auto* cv = dynamic_cast<Canvas*>(c)) canvas = cv;
        if (auto* g = dynamic_cast<CanvasGroup*>(c); g && g->enabled() && !g->blocksRaycasts) passThrough = true;
    }
    if (canvas && canvas->enabled() && !passThrough) {
        for (std::size_t i = 0; i < node->componentCount(); ++i) {
            auto* g = dynamic_cast<Graphic*>(node->component(i));
            if (!g || !g->enabled() || !g->raycastTarget) continue;
            const auto* rt = g->rectTransform();
            if (!rt) continue;
            if (!rt->canvasRect().Contains(canvas->ScreenToCanvas(screenPos))) continue;
            // Later in hierarchy order wins a tie, so >=.
            if (!best.graphic || canvas->sortingOrder >= best.sortingOrder) best = Hit{g, canvas->sortingOrder};
        }
    }
    for (std::size_t i = 0; i < node->childCount(); ++i) CollectHits(node->child(i), canvas, passThrough, screenPos, best);
}

}  // namespace

namespace {
ServiceSlot<EventSystem> g_instance("EventSystem");
}  // namespace

EventSystem& EventSystem::Instance() {
    return g_instance.Get([] { return new EventSystem(); });
}

bool EventSystem::HasInstance() { return g_instance.has(); }

EventSystem::~EventSystem() { Screen::Reset(); }

void EventSystem::SetDragThreshold(float pixels) {
    // Written as a negated >= so that NaN, which fails every comparison, is rejected too.
    if (!(pixels >= 0.0f)) throw std::invalid_argument(fmt::format("drag threshold {}: must not be negative", pixels));
    dragThreshold_ = pixels;
}

void EventSystem::SetScreenSize(glm::vec2 pixels) { Screen::SetSize(pixels); }

glm::vec2 EventSystem::screenSize() const { return Screen::size(); }

// Activity is checked on each read: a field that was destroyed or is inactive reads as no focus,
// though focused_ itself is not cleared here.
InputField* EventSystem::focusedField() const {
    InputField* f = focused_.get();
    return f && f->isActiveAndEnabled() ? f : nullptr;
}

void EventSystem::SetFocusedField(InputField* field) {
    InputField* old = focused_.get();
    if (old == field) return;
    // Set before either Refresh, so a field that asks for the focus while redrawing gets the new
    // answer.
    focused_ = field;
    if (old) old->Refresh();
    if (field) field->Refresh();
}

bool EventSystem::TypeText(std::string_view utf8) {
    InputField* f = focusedField();
    if (!f) return false;
    f->Insert(utf8);
    return true;
}

bool EventSystem::PressEditKey(EditKey key) {
    InputField* f = focusedField();
    if (!f) return false;
    f->Edit(key);
    return true;
}

void EventSystem::Reset() {
    focused_.reset();
    enabled_ = true;
    dragThreshold_ = kDefaultDragThreshold;
    pointers_.clear();
    Screen::Reset();
}

Graphic* EventSystem::Raycast(glm::vec2 screenPos) const {
    if (!Engine::HasInstance()) return nullptr;
    Engine& engine = Engine::Instance();
    Hit best;
    // Both scenes compete for one best hit. The persistent scene comes second, so at equal
    // sortingOrder its graphic wins.
    for (Scene* scene : {&engine.scene(), &engine.persistentScene()})
        for (std::size_t i = 0; i < scene->rootCount(); ++i)
            CollectHits(scene->rootNode(i), nullptr, false, screenPos, best);
    return best.graphic;
}

// The result points into the pointer's state. Do not keep it: Reset, or a press or release while
// switched off, drops the entry.
const PointerEventData* EventSystem::pointer(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second->data;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    const auto* p = pointer(pointerId);
    return p && p->pointerEnter;
}

// Creates the state on first sight of an id. Callers must hold the returned pointer itself while
// they run handlers, since a handler may clear pointers_.
std::shared_ptr<EventSystem::PointerState> EventSystem::StateFor(int pointerId) {
    auto& slot = pointers_[pointerId];
    if (!slot) {
        slot = std::make_shared<PointerState>();
        slot->data.pointerId = pointerId;
    }
    return slot;
}

// Moves the hover to target, null meaning nowhere. Going from C to D, both children of B, exits C
// and enters D while B hears nothing. Going from B to its child C finds B as the common node, so
// there is only an enter on C.
void EventSystem::UpdateHover(PointerEventData& data, Node* target) {
    auto exitAll = [&] {
        // The list is moved out first, so a handler that changes data.hovered cannot disturb the
        // loop.
        auto hovered = std::move(data.hovered);
        data.hovered.clear();
        for (auto& w : hovered)
            Execute<IPointerExitHandler>(w.get(), [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
        // The storage goes back for the next hover, unless a handler has started a new list.
        if (data.hovered.empty()) {
            hovered.clear();
            data.hovered = std::move(hovered);
        }
    };
    Node* current = data.pointerEnter.get();
    // current is also null when the hovered node was destroyed. Its surviving ancestors are still
    // in hovered and get their exit here; the new target's whole chain is then entered.
    if (!target || !current) {
        exitAll();
        data.pointerEnter.reset();
        if (!target) return;
    }
    if (current == target) return;

    // Objects above both the old and the new target stay entered.
    Node* common = nullptr;
    for (Node* n = current; n && !common; n = n->parent())
        if (target == n || target->IsChildOf(n)) common = n;
    for (Node* n = current; n && n != common; n = n->parent()) {
        Execute<IPointerExitHandler>(n, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
        std::erase_if(data.hovered, [&](const Weak<Node>& w) { return !w || w.get() == n; });
    }
    // Exit handlers above still saw the old pointerEnter; enter handlers below see the new one.
    data.pointerEnter = target;
    for (Node* n = target; n && n != common; n = n->parent()) {
        Execute<IPointerEnterHandler>(n, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
        data.hovered.emplace_back(n);
    }
}

void EventSystem::PointerDown(int pointerId, glm::vec2 screenPos) {
    if (!enabled_) {
        pointers_.erase(pointerId);
        return;
    }
    auto state = StateFor(pointerId);
    auto& d = state->data;
    // A press without a release in between (the release was lost) starts over.
    d.dragging = false;
    d.pointerDrag.reset();
    d.position = screenPos;
    d.delta = glm::vec2(0.0f);
    d.pressPosition = screenPos;
    d.eligibleForClick = true;

    Graphic* g = Raycast(screenPos);
    Node* hit = g ? g->node() : nullptr;
    // Hover comes before the press, so a touch that arrives without an earlier move still sends
    // enter before down.
    UpdateHover(d, hit);
    // A press outside the focused field ends its editing (a press on it keeps it).
    if (InputField* f = focusedField(); f && !(hit && (hit == f->node() || hit->IsChildOf(f->node()))))
        SetFocusedField(nullptr);

    Node* press = HandlerNode<IPointerDownHandler>(hit);
    Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // With no down handler in the chain, the nearest click handler becomes the pressed node, so
    // that the release can click it.
    if (!press) press = HandlerNode<IPointerClickHandler>(hit);

    const double now = Time::unscaledTime();
    // Each press is timed against the previous one, not the first. Presses on one node at 1.0, 1.2
    // and 1.45 s count 1, 2, 3; another at 1.8 s is 0.35 s later and counts 1 again.
    if (press && d.lastPress.get() == press && now - d.clickTime < kMultiClickTime)
        ++d.clickCount;
    else
        d.clickCount = 1;
    d.clickTime = now;
    d.lastPress = press;
    d.pointerPress = press;
    d.rawPointerPress = hit;
    // Looked up from the hit node independently of the press, so a child can be pressed while an
    // ancestor is the one that drags.
    d.pointerDrag = HandlerNode<IDragHandler>(hit);
    state->pressed = true;
}

void EventSystem::PointerMove(int pointerId, glm::vec2 screenPos) {
    if (!enabled_) return;
    const bool known = pointers_.contains(pointerId);
    auto state = StateFor(pointerId);
    auto& d = state->data;
    // A pointer seen for the first time has no earlier position to measure from.
    d.delta = known ? screenPos - d.position : glm::vec2(0.0f);
    d.position = screenPos;

    Graphic* g = Raycast(screenPos);
    UpdateHover(d, g ? g->node() : nullptr);
    if (!state->pressed) return;

    Node* drag = d.pointerDrag.get();
    // With a threshold of 10 and a press at (100, 100), a move to (108, 100) does nothing, and a
    // move on to (112, 100) is 12 away and begins the drag. The drag event below can follow in the
    // same call, with delta (4, 0) rather than the full 12.
    if (drag && !d.dragging && glm::length(screenPos - d.pressPosition) > dragThreshold_) {
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        d.dragging = true;
        // Moving back within the threshold does not restore the click; only a new press does.
        d.eligibleForClick = false;
        // The press belonged to another object: it is over for that one.
        if (Node* press = d.pointerPress.get(); press && press != drag) {
            Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
            d.pointerPress.reset();
            d.rawPointerPress.reset();
        }
    }
    // pointerDrag is read again because a begin or up handler may have destroyed the node.
    if (d.dragging && d.IsPointerMoving())
        Execute<IDragHandler>(d.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::PointerUp(int pointerId, glm::vec2 screenPos) {
    auto it = pointers_.find(pointerId);
    // While switched off, a release drops the pointer's state without telling any handler, so a
    // press or drag under way simply ends.
    if (!enabled_) {
        if (it != pointers_.end()) pointers_.erase(it);
        return;
    }
    if (it == pointers_.end() || !it->second->pressed) return;
    auto state = it->second;
    auto& d = state->data;
    d.delta = screenPos - d.position;
    d.position = screenPos;
    Graphic* g = Raycast(screenPos);
    Node* hit = g ? g->node() : nullptr;

    if (d.dragging) Execute<IEndDragHandler>(d.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    Node* press = d.pointerPress.get();
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // The click handler is searched from the node under the release, so letting go over a child of
    // the pressed node still clicks it, unless a nearer click handler lies between.
    if (press && d.eligibleForClick && HandlerNode<IPointerClickHandler>(hit) == press)
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });

    // Cleared only now, so the handlers above could still read the press and drag. The state
    // itself stays in pointers_, because lastPress, clickTime and clickCount are needed to
    // recognise a following double press.
    d.eligibleForClick = false;
    d.dragging = false;
    d.pointerPress.reset();
    d.rawPointerPress.reset();
    d.pointerDrag.reset();
    state->pressed = false;
    UpdateHover(d, nullptr);
}

void EventSystem::PointerScroll(int pointerId, glm::vec2 screenPos, glm::vec2 notches) {
    if (!enabled_) return;
    auto state = StateFor(pointerId);
    auto& d = state->data;
    // The next move measures its delta from here. Hover is left as it was.
    d.position = screenPos;
    d.scrollDelta = notches;
    Graphic* g = Raycast(screenPos);
    Node* target = HandlerNode<IScrollHandler>(g ? g->node() : nullptr);
    Execute<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(d); });
    // Notches belong to this one event; other events for the pointer must not see them.
    d.scrollDelta = glm::vec2(0.0f);
}

}  // namespace engine::ui
