#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/node.h"
#include "engine/scene/object.h"

namespace engine::ui {

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

// What the event system knows about one pointer (a finger or the mouse). Positions and deltas are
// screen pixels, origin top-left, y down.
struct PointerEventData {
    int pointerId = 0;
    InputButton button = InputButton::Left;
    glm::vec2 position{0.0f};
    // Movement since the previous event of this pointer.
    glm::vec2 delta{0.0f};
    glm::vec2 pressPosition{0.0f};
    // The wheel's turn of a scroll event in notches: y > 0 away from the user (the list goes back
    // towards its top), x > 0 to the right.
    glm::vec2 scrollDelta{0.0f};
    // Presses in quick succession on the same object count up (a double tap is 2).
    int clickCount = 0;
    double clickTime = 0.0;
    bool dragging = false;
    // Still a click if released over the pressed object (a drag takes that away).
    bool eligibleForClick = false;

    // The object that took the press (its down handler, or its click handler when it has none).
    Weak<Node> pointerPress;
    // The object the press landed on, before looking for handlers.
    Weak<Node> rawPointerPress;
    // The object that receives drag events of this press.
    Weak<Node> pointerDrag;
    // The object under the pointer, and it with its ancestors that got an enter event.
    Weak<Node> pointerEnter;
    std::vector<Weak<Node>> hovered;
    // The press target of the previous press, for counting clicks.
    Weak<Node> lastPress;

    bool IsPointerMoving() const { return delta != glm::vec2(0.0f); }
};

}  // namespace engine::ui
