#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/node.h"
#include "engine/tween/tween.h"

namespace engine::ui {
class CanvasGroup;
class Graphic;
class Image;
class RectTransform;
}  // namespace engine::ui

// Ways to make tweens. Each starts playing on its own in the running engine's TweenManager; add it
// to a Sequence in the same frame to place it on a timeline instead. "To" tweens read their start
// value when they begin (after any delay, or when their sequence reaches them).
//
// Tweens of scene objects hold them weakly: once the object is destroyed the tween stops quietly,
// without OnComplete. A null object is refused with std::invalid_argument.
namespace engine::tween {

// Any value through a getter and a setter (a camera's field of view, a material colour, ...).
// T is float, glm::vec2, glm::vec3 or glm::vec4.
template <class T>
Tween To(std::function<T()> getter, std::function<void(T)> setter, T end, float duration);
// From an explicit start instead of the getter.
template <class T>
Tween FromTo(T from, T to, float duration, std::function<void(T)> setter);

// Whole numbers from `from` to `to` for a counting text; each new rounded value is set once.
Tween Counter(int from, int to, float duration, std::function<void(int)> setter);

// Node transform.
Tween Scale(Node* node, const glm::vec3& end, float duration);
Tween Scale(Node* node, float end, float duration);  // the same in all three axes
Tween LocalMove(Node* node, const glm::vec3& end, float duration);
Tween LocalMoveX(Node* node, float end, float duration);
Tween LocalMoveY(Node* node, float end, float duration);
Tween LocalMoveZ(Node* node, float end, float duration);
Tween Move(Node* node, const glm::vec3& worldEnd, float duration);

// Interface elements.
Tween AnchorPos(ui::RectTransform* rect, const glm::vec2& end, float duration);
Tween AnchorPosX(ui::RectTransform* rect, float end, float duration);
Tween AnchorPosY(ui::RectTransform* rect, float end, float duration);
Tween FillAmount(ui::Image* image, float end, float duration);
Tween Color(ui::Graphic* graphic, const glm::vec4& end, float duration);
// Alpha only; the colour's red, green and blue stay what they are at each step.
Tween Fade(ui::Graphic* graphic, float endAlpha, float duration);
Tween Fade(ui::CanvasGroup* group, float endAlpha, float duration);

// A path through points: from where the node is when the tween begins, along straight segments
// through every point in turn. The eased fraction of the duration is the fraction of the path's
// length covered, so the speed along the path is even (curves are sampled into points by the
// caller, such as a Bezier path of 30 points). Eases that overshoot stop at the path's ends.
enum class PathSpace { World, Local };
Tween Path(Node* node, std::vector<glm::vec3> points, float duration, PathSpace space = PathSpace::World);

// Kills the tweens animating `target` (or linked to it); returns how many.
int KillTweensOf(const Object* target, bool complete = false);

}  // namespace engine::tween
