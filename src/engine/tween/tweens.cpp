/*
 * Builds the ready-made tweens for nodes and UI objects and the general value tweens, and hands
 * them to the manager. Arguments are checked first, so a bad call throws before a manager is made
 * or a tween adopted. Most functions wrap a property in a getter and a setter and pass them to
 * Make; Counter and Path fill cores of their own. The getter runs when the tween begins, not when
 * it is made, so a delayed or sequenced tween starts from the value it finds then.
 */
#include "engine/tween/tweens.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/tween/tween_manager.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine::tween {

namespace {

void CheckDuration(float duration) {
    // Written as a negated test so that NaN is refused too. Zero is allowed and jumps straight to
    // the end value.
    if (!(duration >= 0.0f)) throw std::invalid_argument("tween: duration must be 0 or more seconds, got " + std::to_string(duration));
}

template <class O>
O* CheckTarget(O* target, const char* what) {
    if (!target) throw std::invalid_argument(std::string("tween: ") + what + " of a null object");
    return target;
}

// With a getter, `from` is only a placeholder that is overwritten when the tween begins; with an
// empty getter, `from` is the real start. Without a target nothing stops the tween when an object
// used by the setter dies, so such callers need SetLink.
template <class T>
Tween Make(std::function<T()> getter, std::function<void(T)> setter, T from, T to, float duration, const Object* target) {
    CheckDuration(duration);
    if (!setter) throw std::invalid_argument("tween: a value tween needs a setter");
    auto core = std::make_unique<detail::ValueTweener<T>>();
    core->get = std::move(getter);
    core->set = std::move(setter);
    core->from = from;
    core->to = to;
    core->duration = duration;
    if (target) core->target = target->lifetime();
    return TweenManager::Instance().Adopt(std::move(core));
}

// Follows straight segments through the points with progress measured by distance, so long
// segments take longer than short ones and linear easing gives an even speed.
class PathTweener final : public detail::Tweener {
public:
    Node* node = nullptr;  // guarded by `target`
    PathSpace space = PathSpace::World;
    std::vector<glm::vec3> points;  // the start is put in front when the tween begins
    std::vector<float> lengths;     // length from the start to each point

protected:
    // Must run only once per tween, as it adds a point each time; Goto ensures this through
    // `started`, which Rewind leaves set. A node at (0,0,0) with points (3,0,0) and (3,4,0) gets
    // the lengths 0, 3 and 7.
    void BeginPlay() override {
        points.insert(points.begin(), Read());
        lengths.assign(points.size(), 0.0f);
        for (std::size_t i = 1; i < points.size(); ++i)
            lengths[i] = lengths[i - 1] + glm::length(points[i] - points[i - 1]);
    }
    void Apply(float e) override {
        const float total = lengths.back();
        // Also covers a path whose points all coincide, where there is no distance to divide.
        // Eased fractions outside 0 to 1 are held at the ends of the path.
        if (e >= 1.0f || total <= 0.0f) return Write(points.back());
        if (e <= 0.0f) return Write(points.front());
        // With lengths 0, 3 and 7, e = 0.5 gives d = 3.5, so k = 2, f = 0.5 / 4 = 0.125 and the
        // node stands at (3, 0.5, 0).
        const float d = e * total;
        // First point at or beyond the distance; the segment before it holds d.
        const auto it = std::lower_bound(lengths.begin() + 1, lengths.end(), d);
        // The search starts at the second entry, so k is at least 1 and k - 1 is valid. As e is
        // below 1 here, d does not exceed the total and an entry is found.
        const std::size_t k = static_cast<std::size_t>(it - lengths.begin());
        const float seg = lengths[k] - lengths[k - 1];
        const float f = seg > 0.0f ? (d - lengths[k - 1]) / seg : 1.0f;
        Write(points[k - 1] + (points[k] - points[k - 1]) * f);
    }

private:
    glm::vec3 Read() const { return space == PathSpace::World ? node->position() : node->localPosition(); }
    void Write(const glm::vec3& p) const {
        if (space == PathSpace::World)
            node->SetPosition(p);
        else
            node->SetLocalPosition(p);
    }
};

}  // namespace

// `end` is fixed now, while the start comes from the getter later. No target is known, so link the
// tween if the callbacks reach into an object.
template <class T>
Tween To(std::function<T()> getter, std::function<void(T)> setter, T end, float duration) {
    if (!getter) throw std::invalid_argument("tween: To needs a getter");
    return Make<T>(std::move(getter), std::move(setter), T{}, end, duration, nullptr);
}

template <class T>
Tween FromTo(T from, T to, float duration, std::function<void(T)> setter) {
    return Make<T>({}, std::move(setter), from, to, duration, nullptr);
}

// The template bodies live in this source file, so code elsewhere can link only against the types
// instantiated here. A new value type needs a line of its own below.
#define LUMO_TWEEN_VALUE(T)                                                                    \
    template Tween To<T>(std::function<T()>, std::function<void(T)>, T, float);               \
    template Tween FromTo<T>(T, T, float, std::function<void(T)>);
LUMO_TWEEN_VALUE(float)
LUMO_TWEEN_VALUE(glm::vec2)
LUMO_TWEEN_VALUE(glm::vec3)
LUMO_TWEEN_VALUE(glm::vec4)
#undef LUMO_TWEEN_VALUE

Tween Counter(int from, int to, float duration, std::function<void(int)> setter) {
    CheckDuration(duration);
    if (!setter) throw std::invalid_argument("tween: Counter needs a setter");
    // Uses its own core rather than Make, because whole numbers need rounding and the setter
    // should not hear the same number twice in a row.
    auto core = std::make_unique<detail::CounterTweener>();
    core->set = std::move(setter);
    core->from = from;
    core->to = to;
    core->duration = duration;
    return TweenManager::Instance().Adopt(std::move(core));
}

Tween Scale(Node* node, const glm::vec3& end, float duration) {
    CheckTarget(node, "Scale");
    // The lambdas hold a bare pointer. Passing `node` as the target as well is what protects them:
    // Goto checks that the target is alive before it reads or writes through it. The other object
    // tweens below rely on the same pairing.
    return Make<glm::vec3>([node] { return node->localScale(); },
                           [node](glm::vec3 v) { node->SetLocalScale(v); }, {}, end, duration, node);
}

Tween Scale(Node* node, float end, float duration) { return Scale(node, glm::vec3(end), duration); }

Tween LocalMove(Node* node, const glm::vec3& end, float duration) {
    CheckTarget(node, "LocalMove");
    return Make<glm::vec3>([node] { return node->localPosition(); },
                           [node](glm::vec3 v) { node->SetLocalPosition(v); }, {}, end, duration, node);
}

namespace {
// Each step reads the whole position again and replaces one component, so tweens on X and Y can
// run on the same node together without undoing each other.
Tween LocalMoveAxis(Node* node, int axis, float end, float duration, const char* what) {
    CheckTarget(node, what);
    return Make<float>([node, axis] { return node->localPosition()[axis]; },
                       [node, axis](float v) {
                           glm::vec3 p = node->localPosition();
                           p[axis] = v;
                           node->SetLocalPosition(p);
                       },
                       0.0f, end, duration, node);
}

Tween AnchorAxis(ui::RectTransform* rect, int axis, float end, float duration, const char* what) {
    CheckTarget(rect, what);
    // Only the one component is written, so the other axis stays free for another tween.
    return Make<float>([rect, axis] { return rect->anchoredPosition[axis]; },
                       [rect, axis](float v) { rect->anchoredPosition[axis] = v; }, 0.0f, end, duration, rect);
}
}  // namespace

Tween LocalMoveX(Node* node, float end, float duration) { return LocalMoveAxis(node, 0, end, duration, "LocalMoveX"); }
Tween LocalMoveY(Node* node, float end, float duration) { return LocalMoveAxis(node, 1, end, duration, "LocalMoveY"); }
Tween LocalMoveZ(Node* node, float end, float duration) { return LocalMoveAxis(node, 2, end, duration, "LocalMoveZ"); }

Tween Move(Node* node, const glm::vec3& worldEnd, float duration) {
    CheckTarget(node, "Move");
    // Start and end are both world positions, so a parent that moves meanwhile does not shift the
    // end point.
    return Make<glm::vec3>([node] { return node->position(); },
                           [node](glm::vec3 v) { node->SetPosition(v); }, {}, worldEnd, duration, node);
}

Tween AnchorPos(ui::RectTransform* rect, const glm::vec2& end, float duration) {
    CheckTarget(rect, "AnchorPos");
    // Writes both axes on each step. If AnchorPosX runs on the same rect, the tween made later
    // plays later in the frame and its X stays.
    return Make<glm::vec2>([rect] { return rect->anchoredPosition; },
                           [rect](glm::vec2 v) { rect->anchoredPosition = v; }, {}, end, duration, rect);
}

Tween AnchorPosX(ui::RectTransform* rect, float end, float duration) { return AnchorAxis(rect, 0, end, duration, "AnchorPosX"); }
Tween AnchorPosY(ui::RectTransform* rect, float end, float duration) { return AnchorAxis(rect, 1, end, duration, "AnchorPosY"); }

Tween FillAmount(ui::Image* image, float end, float duration) {
    CheckTarget(image, "FillAmount");
    return Make<float>([image] { return image->fillAmount(); },
                       [image](float v) { image->SetFillAmount(v); }, 0.0f, end, duration, image);
}

Tween Color(ui::Graphic* graphic, const glm::vec4& end, float duration) {
    CheckTarget(graphic, "Color");
    // Writes all four channels, alpha included, so a Fade on the same graphic competes with it for
    // alpha.
    return Make<glm::vec4>([graphic] { return graphic->color; },
                           [graphic](glm::vec4 v) { graphic->color = v; }, {}, end, duration, graphic);
}

Tween Fade(ui::Graphic* graphic, float endAlpha, float duration) {
    CheckTarget(graphic, "Fade");
    // Touches alpha alone and leaves red, green and blue to whatever else sets them.
    return Make<float>([graphic] { return graphic->color.a; },
                       [graphic](float v) { graphic->color.a = v; }, 0.0f, endAlpha, duration, graphic);
}

Tween Fade(ui::CanvasGroup* group, float endAlpha, float duration) {
    CheckTarget(group, "Fade");
    return Make<float>([group] { return group->alpha; },
                       [group](float v) { group->alpha = v; }, 0.0f, endAlpha, duration, group);
}

Tween Path(Node* node, std::vector<glm::vec3> points, float duration, PathSpace space) {
    CheckTarget(node, "Path");
    CheckDuration(duration);
    // One point is enough, because the node's own position is put in front as the first point when
    // the tween begins.
    if (points.empty()) throw std::invalid_argument("tween: Path needs at least one point");
    auto core = std::make_unique<PathTweener>();
    core->node = node;
    core->space = space;
    points.reserve(points.size() + 1);  // room for the start, so beginning does not reallocate
    core->points = std::move(points);
    core->duration = duration;
    core->target = node->lifetime();
    return TweenManager::Instance().Adopt(std::move(core));
}

int KillTweensOf(const Object* target, bool complete) {
    // Asking first keeps a kill from making a manager just to find it empty, and from throwing
    // while the engine stops, so teardown code may call this.
    return TweenManager::HasInstance() ? TweenManager::Instance().KillTweensOf(target, complete) : 0;
}

}  // namespace engine::tween
