/*
 * Runs a button's listeners when a left click reaches it while it is active, enabled and
 * interactable.
 */
#include "engine/ui/button.h"

#include "engine/ui/canvas_group.h"

namespace engine::ui {

void ButtonClickedEvent::Invoke() const {
    if (listeners_.empty()) return;
    // A listener may change listeners_, which would invalidate the loop's iterators; the copy
    // keeps them valid.
    const auto snapshot = listeners_;
    for (const auto& fn : snapshot)
        if (fn) fn();
}

void Button::Fields(FieldVisitor& v) { v.Field("interactable", interactable); }

bool Button::IsInteractable() const { return interactable && CanvasGroup::InteractableFor(node()); }

void Button::OnPointerClick(const PointerEventData& data) {
    if (data.button != InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace engine::ui
