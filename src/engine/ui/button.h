#pragma once

#include <functional>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/event_handlers.h"

namespace engine::ui {

// Callbacks of a button's click, run in the order they were added.
class ButtonClickedEvent {
public:
    void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    // Listeners added or removed by a listener take effect from the next click.
    void Invoke() const;

private:
    std::vector<std::function<void()>> listeners_;
};

// A clickable element; clicks come from the event system (a press and release over it without
// a drag). Needs a raycast-target graphic on its node or below to be hit.
class Button : public Component, public IPointerClickHandler {
public:
    LUMO_COMPONENT(Button)

    bool interactable = true;
    ButtonClickedEvent onClick;

    void Fields(FieldVisitor& v) override;
    // Its own flag and every enclosing canvas group allow interaction.
    bool IsInteractable() const;
    void OnPointerClick(const PointerEventData& data) override;
};

}  // namespace engine::ui
