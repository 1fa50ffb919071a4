/*
 * Grows a button when it is pressed and shrinks it back on release. Both go through ScaleTo, which
 * replaces the running tween, and a flag ignores further presses for kBlockFrames frames.
 */
#include "framework/ui/button_scale.h"

#include "engine/scene/node.h"
#include "engine/tween/tweens.h"

namespace framework {

namespace tw = engine::tween;

void ButtonScale::Awake() {
    // The x scale stands for y as well, so the button is taken to be evenly scaled; z is kept
    // apart.
    startScaleNum = node()->localScale().x;
    scaleNum = startScaleNum + kGrowth;
}

void ButtonScale::OnDisable() {
    // A button hidden while pressed comes back at its own size.
    _tween.Kill();
    ispress = false;
    forbideventflag = false;
    node()->SetLocalScale(glm::vec3(startScaleNum, startScaleNum, node()->localScale().z));
}

void ButtonScale::OnDestroy() { _tween.Kill(); }

void ButtonScale::ScaleTo(float target, bool growing) {
    _tween.Kill();
    engine::Node* n = node();
    _tween = tw::Scale(n, glm::vec3(target, target, n->localScale().z), kDuration)
                 .SetEase(growing ? tw::Ease::InCirc : tw::Ease::OutCirc)
                 .SetLink(n);
}

void ButtonScale::OnPointerDown(const engine::ui::PointerEventData&) {
    if (forbideventflag) return;
    forbideventflag = true;
    WaitFrameToDo(kBlockFrames, [this] { forbideventflag = false; });
    // A second press with no release in between shrinks the button instead.
    ScaleTo(ispress ? startScaleNum : scaleNum, !ispress);
    ispress = !ispress;
}

void ButtonScale::OnPointerUp(const engine::ui::PointerEventData&) {
    // The flag is not checked here, so a release within the blocked frames still restores the
    // size.
    ScaleTo(startScaleNum, false);
    ispress = false;
}

}  // namespace framework
