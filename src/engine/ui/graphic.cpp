/*
 * Exposes the colour and hit-test flag to field visitors, and looks up the rect, canvas and group
 * alpha on each call, keeping no pointer that could go stale.
 */
#include "engine/ui/graphic.h"

#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

void Graphic::Fields(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("raycastTarget", raycastTarget);
}

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const { return node()->GetComponentInParent<Canvas>(); }

float Graphic::effectiveAlpha() const { return color.a * CanvasGroup::AlphaFor(node()); }

}  // namespace engine::ui
