/*
 * Works out what the CanvasGroups on a node and its ancestors add up to, by walking the parent
 * links on every query and letting a callback stop the walk early.
 */
#include "engine/ui/canvas_group.h"

#include <algorithm>

namespace engine::ui {

namespace {

template <class F>
void ForEachGroup(const Node* node, F&& f) {
    for (const Node* n = node; n; n = n->parent()) {
        for (std::size_t i = 0; i < n->componentCount(); ++i) {
            auto* g = dynamic_cast<const CanvasGroup*>(n->component(i));
            if (g && g->enabled() && !f(*g)) return;
        }
    }
}

}  // namespace

void CanvasGroup::Fields(FieldVisitor& v) {
    v.Field("alpha", alpha);
    v.Field("interactable", interactable);
    v.Field("blocksRaycasts", blocksRaycasts);
    // Clamping after the visit keeps alpha within 0 to 1 whatever it held: 1.5 becomes 1.
    alpha = std::clamp(alpha, 0.0f, 1.0f);
}

float CanvasGroup::AlphaFor(const Node* node) {
    float a = 1.0f;
    ForEachGroup(node, [&](const CanvasGroup& g) {
        a *= g.alpha;
        return true;
    });
    return a;
}

bool CanvasGroup::InteractableFor(const Node* node) {
    bool result = true;
    // The assignment doubles as the callback's answer, so the first false ends the walk with
    // result false.
    ForEachGroup(node, [&](const CanvasGroup& g) { return result = g.interactable; });
    return result;
}

bool CanvasGroup::BlocksRaycastsFor(const Node* node) {
    bool result = true;
    ForEachGroup(node, [&](const CanvasGroup& g) { return result = g.blocksRaycasts; });
    return result;
}

}  // namespace engine::ui
