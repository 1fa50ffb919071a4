/*
 * Forwards pointer events to callback lists and tracks whether a press or a drag is under way. The
 * down and begin-drag events set a flag and their counterparts clear it. Interrupt uses those
 * flags to report what was cut short.
 */
#include "framework/ui/pointer_handle_event.h"

namespace framework {

using engine::ui::PointerEventData;

// Empties the eight callback lists but leaves TriggerDown and TriggerDrag alone, so a press in
// progress stays recorded.
void PointerHandleEvent::RemoveAllEvent() {
    RemoveAllOnDownEvent();
    RemoveAllOnUpEvent();
    RemoveAllOnEnterEvent();
    RemoveAllOnExitEvent();
    RemoveAllOnBeginDragEvent();
    RemoveAllOnEndDragEvent();
    RemoveAllOnDragEvent();
    RemoveAllOnInterruptEvent();
}

void PointerHandleEvent::OnPointerDown(const PointerEventData& data) {
    // Changed before the callbacks run, so a subscriber that reads the flag sees the new state.
    TriggerDown = true;
    OnDown.Invoke(data);
}

void PointerHandleEvent::OnPointerUp(const PointerEventData& data) {
    TriggerDown = false;
    OnUp.Invoke(data);
}

void PointerHandleEvent::OnPointerEnter(const PointerEventData& data) { OnEnter.Invoke(data); }

void PointerHandleEvent::OnPointerExit(const PointerEventData& data) { OnExit.Invoke(data); }

void PointerHandleEvent::OnBeginDrag(const PointerEventData& data) {
    TriggerDrag = true;
    OnBeginDragEvent.Invoke(data);
}

void PointerHandleEvent::OnEndDrag(const PointerEventData& data) {
    TriggerDrag = false;
    OnEndDragEvent.Invoke(data);
}

void PointerHandleEvent::OnDrag(const PointerEventData& data) { OnDragEvent.Invoke(data); }

void PointerHandleEvent::OnApplicationFocus(bool focused) {
    if (!focused) Interrupt();
}

void PointerHandleEvent::OnDisable() { Interrupt(); }

// Each flag is cleared once reported, so losing focus and then being disabled gives one report per
// press. During the callback the flag is still true.
void PointerHandleEvent::Interrupt() {
    if (TriggerDown && !OnInterrupt.empty()) {
        OnInterrupt.Invoke(PointerInterruptType::InterruptDown);
        TriggerDown = false;
    }
    // The list is tested again here because the press callback may have removed the subscribers.
    if (TriggerDrag && !OnInterrupt.empty()) {
        OnInterrupt.Invoke(PointerInterruptType::InterruptDrag);
        TriggerDrag = false;
    }
}

}  // namespace framework
