#pragma once

#include <map>
#include <memory>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/scene/object.h"
#include "engine/ui/pointer_event_data.h"

namespace engine {
class Node;
}

namespace engine::ui {

class Graphic;
class InputField;
enum class EditKey;

// Routes pointer input to interface elements of the running engine's scenes (the open one, then
// the persistent one).
//
// Positions are screen pixels, origin top-left, y down. Hit testing takes every active, enabled
// Graphic with raycastTarget under an enabled Canvas, not inside a CanvasGroup that lets raycasts
// through; the topmost one wins: highest canvas sortingOrder, then the later one in hierarchy order.
//
// Per pointer: a press goes to the nearest down handler from the hit object up (else the nearest
// click handler takes the press); moving more than the drag threshold from the press position
// begins a drag on the nearest drag handler, followed by a drag event carrying the movement since
// the previous event; release ends the drag, sends up to the pressed object and clicks it when the
// pointer is still over it and no drag happened. Enter and exit follow the object under the
// pointer and its ancestors; a released pointer leaves everything it was over, as a lifted finger.
//
// One instance, a process service (made on first use, ended by the owner of the services);
// switched off, it routes nothing and forgets presses it is told about.
class EventSystem {
public:
    static constexpr float kDefaultDragThreshold = 10.0f;
    // Presses on the same object closer than this (seconds, unscaled) count as multiple clicks.
    static constexpr double kMultiClickTime = 0.3;

    static EventSystem& Instance();
    static bool HasInstance();
    // Instance().Build() makes sure the service exists now.
    void Build() {}

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    float dragThreshold() const { return dragThreshold_; }
    void SetDragThreshold(float pixels);
    // The screen size that canvases scale from; the same as Screen::SetSize.
    void SetScreenSize(glm::vec2 pixels);
    glm::vec2 screenSize() const;

    void PointerDown(int pointerId, glm::vec2 screenPos);
    void PointerMove(int pointerId, glm::vec2 screenPos);
    void PointerUp(int pointerId, glm::vec2 screenPos);
    // The wheel turned by `notches` with the pointer at `screenPos`: to the scroll handler under it.
    void PointerScroll(int pointerId, glm::vec2 screenPos, glm::vec2 notches);

    // The topmost graphic under a screen position, or null.
    Graphic* Raycast(glm::vec2 screenPos) const;
    // What the event system holds for a pointer it has seen; null otherwise.
    const PointerEventData* pointer(int pointerId) const;
    bool IsPointerOverGameObject(int pointerId) const;

    // The text field that has the keyboard focus (a tap on a field gives it; a press on anything
    // else, or the field going inactive, takes it away). Null when none has.
    InputField* focusedField() const;
    // Moves the focus (null: nobody) and redraws the field that lost it and the one that got it.
    void SetFocusedField(InputField* field);
    // The platform's text input and edit keys, to the focused field; false when no field has the focus.
    bool TypeText(std::string_view utf8);
    bool PressEditKey(EditKey key);

    // Back to a fresh process: switched on, default threshold and screen size, no pointers, no focus.
    void Reset();

    // The screen size goes back to its default with the event system that set it.
    ~EventSystem();

private:
    EventSystem() = default;
    struct PointerState {
        PointerEventData data;
        bool pressed = false;
    };
    std::shared_ptr<PointerState> StateFor(int pointerId);
    void UpdateHover(PointerEventData& data, Node* target);

    bool enabled_ = true;
    float dragThreshold_ = kDefaultDragThreshold;
    // Shared so that a handler resetting the system mid-event leaves the event's own state intact.
    std::map<int, std::shared_ptr<PointerState>> pointers_;
    Weak<InputField> focused_;
};

}  // namespace engine::ui
