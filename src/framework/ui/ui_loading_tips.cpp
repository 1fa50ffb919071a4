/*
 * Counts loads under way and shows or hides the overlay to match. Starts and finishes change the
 * counter, Apply derives the visible state from it, and Update turns the spinner while that state
 * is on.
 */
#include "framework/ui/ui_loading_tips.h"

#include "engine/scene/node.h"
#include "engine/time/time.h"
#include "engine/ui/canvas_group.h"

namespace framework {

void UILoadingTips::Awake() {
    _group = node()->GetComponent<engine::ui::CanvasGroup>();
    if (!_group) _group = node()->AddComponent<engine::ui::CanvasGroup>();
    _spinner = node()->Find("Panel/Img_Loading");
    LoadingCounter = 0;
    Apply();
}

void UILoadingTips::LoadingStart() {
    ++LoadingCounter;
    Apply();
}

void UILoadingTips::LoadingDone() {
    --LoadingCounter;
    Apply();
}

// The counter is held at 0 or above, so a surplus LoadingDone cannot cancel a later LoadingStart.
// Two starts and one finish leave 1, and the overlay stays up.
void UILoadingTips::Apply() {
    if (LoadingCounter <= 0) LoadingCounter = 0;
    isLoading = LoadingCounter > 0;
    if (auto* g = _group.get()) {
        g->alpha = isLoading ? 1.0f : 0.0f;
        g->blocksRaycasts = isLoading;
        g->interactable = isLoading;
    }
}

void UILoadingTips::Update() {
    if (!isLoading) return;
    if (engine::Node* s = _spinner.get()) {
        glm::vec3 e = s->localEulerAngles();
        // Scaling by frame time keeps the speed steady: a frame of 0.02 s turns it by -1.2
        // degrees.
        e.z += kSpinDegreesPerSecond * engine::Time::deltaTime();
        s->SetLocalEulerAngles(e);
    }
}

}  // namespace framework
