#pragma once

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine::ui {

// Fades and gates a whole subtree. Enclosing groups combine: alphas multiply, and one group that
// is not interactable (or does not block raycasts) switches that off for everything below it.
// Disabled group components have no effect.
class CanvasGroup : public Component {
public:
    LUMO_COMPONENT(CanvasGroup)

    float alpha = 1.0f;
    bool interactable = true;
    // False lets the pointer pass through the subtree's graphics.
    bool blocksRaycasts = true;

    void Fields(FieldVisitor& v) override;

    // The combined effect of the groups on `node` and its ancestors.
    static float AlphaFor(const Node* node);
    static bool InteractableFor(const Node* node);
    static bool BlocksRaycastsFor(const Node* node);
};

}  // namespace engine::ui
