/*
 * Scrolls this node's own rect through a mask that is looked up from its parent. Awake resolves
 * both rects; each Update with IsOn set resolves them again if a weak reference has lapsed, then
 * passes them to ScrollMarquee with the frame's time. While IsOn is false the text stays where the
 * last step left it.
 */
#include "hud/mask_moving_text.h"

#include <stdexcept>

#include "engine/time/time.h"
#include "engine/ui/rect_transform.h"
#include "hud/move_text.h"

namespace lumo {

void MaskMovingText::Fields(engine::FieldVisitor& v) {
    v.Field("MaskRectTransform", MaskRectTransform);
    v.Field("IsOn", IsOn);
    v.Field("IsMovingRight", IsMovingRight);
    v.Field("Speed", Speed);
}

void MaskMovingText::Awake() { Resolve(); }

void MaskMovingText::Resolve() {
    if (_rect && _maskRect) return;
    _rect = GetComponent<engine::ui::RectTransform>();
    if (!_rect) throw std::runtime_error("MaskMovingText on \"" + name() + "\" needs a RectTransform");
    engine::Node* parent = node()->parent();
    // A node without a parent has no mask, even with an empty path. The search starts at the
    // parent, so the path can name a sibling of the text.
    engine::Node* mask = !parent ? nullptr : MaskRectTransform.empty() ? parent : parent->Find(MaskRectTransform);
    if (!mask) throw std::runtime_error("MaskMovingText on \"" + name() + "\": mask \"" + MaskRectTransform + "\" not found");
    _maskRect = mask->GetComponent<engine::ui::RectTransform>();
    if (!_maskRect) throw std::runtime_error("MaskMovingText on \"" + name() + "\": its mask needs a RectTransform");
}

void MaskMovingText::Update() {
    if (!IsOn) return;
    Resolve();
    ScrollMarquee(*_maskRect, *_rect, IsMovingRight, Speed, engine::Time::deltaTime());
}

}  // namespace lumo
