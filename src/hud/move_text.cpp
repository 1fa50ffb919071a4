/*
 * Holds the scroll step that works on any mask and text rect, and a component that drives it from
 * the mask's node. SetText changes the label at once but resizes the mask a frame later, and the
 * scroll step reads both widths anew on each call, so it follows the new size by itself.
 */
#include "hud/move_text.h"

#include <algorithm>
#include <stdexcept>

#include "engine/time/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace lumo {

void ScrollMarquee(const engine::ui::RectTransform& mask, engine::ui::RectTransform& text, bool movingRight,
                   float speed, float dt) {
    const float wm = mask.rect().width;
    const float wt = text.rect().width;
    float& x = text.anchoredPosition.x;
    // The comparison is strict, so a text exactly as wide as its mask goes on to the scrolling
    // below.
    if (wm > wt) {
        x = 0.0f;
        return;
    }
    // The bounds are the positions where the text has just left the mask. With the mask 200 wide
    // at x = 0, the text 300 wide and the pivot 0.5, left is -100 - 150 = -250 and right is 100 +
    // 150 = 250. One pivot serves both rects, so the formulas assume that the text shares the
    // mask's.
    const float mx = mask.anchoredPosition.x;
    const float px = mask.pivot.x;
    const float left = mx - wm * px - wt * (1.0f - px);
    const float right = mx + wm * (1.0f - px) + wt * px;
    if (movingRight) {
        x += speed * dt;
        if (x > right) x = left;
    } else {
        x -= speed * dt;
        if (x < left) x = right;
    }
}

void MoveText::Fields(engine::FieldVisitor& v) {
    v.Field("TexTransform", TexTransform);
    v.Field("MaxWidth", MaxWidth);
    v.Field("IsOn", IsOn);
    v.Field("IsMovingRight", IsMovingRight);
    v.Field("Speed", Speed);
}

void MoveText::Awake() {
    // Made from code, the path is set after the component wakes; it is then found on first use.
    if (!TexTransform.empty()) Resolve();
}

void MoveText::Resolve() {
    if (_maskRect && _textRect) return;
    _maskRect = GetComponent<engine::ui::RectTransform>();
    if (!_maskRect) throw std::runtime_error("MoveText on \"" + name() + "\" needs a RectTransform (its mask)");
    engine::Node* text = node()->Find(TexTransform);
    if (!text) throw std::runtime_error("MoveText on \"" + name() + "\": TexTransform \"" + TexTransform + "\" is not below it");
    _textRect = text->GetComponent<engine::ui::RectTransform>();
    if (!_textRect) throw std::runtime_error("MoveText on \"" + name() + "\": \"" + TexTransform + "\" needs a RectTransform");
}

void MoveText::Update() {
    // Comes before the IsOn check, so the base class gets its update even while the marquee is
    // off.
    ExpandBehaviour::Update();
    if (!IsOn) return;
    Resolve();
    ScrollMarquee(*_maskRect, *_textRect, IsMovingRight, Speed, engine::Time::deltaTime());
}

void MoveText::SetText(const std::string& text) {
    Resolve();
    auto* label = _textRect->GetComponent<engine::ui::Text>();
    if (!label) throw std::runtime_error("MoveText on \"" + name() + "\": \"" + TexTransform + "\" has no Text");
    label->text = text;
    WaitFrameToDo(1, [this] {
        // Both references are checked again because either rect may have gone during the wait.
        auto* mask = _maskRect.get();
        auto* textRect = _textRect.get();
        if (!mask || !textRect) return;
        // With MaxWidth 200, a text 300 wide gives a mask of 200, and one 120 wide gives a mask of
        // 120.
        mask->SetSizeWithCurrentAnchors(engine::ui::RectTransform::Axis::Horizontal,
                                        std::min(textRect->rect().width, MaxWidth));
    });
}

}  // namespace lumo
