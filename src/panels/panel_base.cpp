/*
 * Plays a screen's opening and closing animations on whichever of its optional parts exist.
 * BeforeShowPanel sets the starting look and ShowPanel animates from there; HidePanel reverses it
 * and ends by passing Name to the panel manager, which destroys or deactivates the node. Name must
 * therefore match the manager's record before a panel closes.
 */
#include "panels/panel_base.h"

#include "engine/scene/fields.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "panels/panel_manager.h"

namespace lumo {

namespace tw = engine::tween;

void PanelBase::Fields(engine::FieldVisitor& v) { v.Field("PanelPath", PanelPath); }

void PanelBase::FindParts() {
    if (_partsFound) return;
    // Set before the lookups, so a part missing now is not searched for again. PanelPath must hold
    // its final value by the first call.
    _partsFound = true;
    if (engine::Node* n = node()->Find("BackGround")) BackGround = n->GetComponent<engine::ui::Image>();
    if (engine::Node* n = node()->Find(PanelPath)) Panel = n->GetComponent<engine::ui::RectTransform>();
    if (engine::Node* n = node()->Find("ForbidTouch")) ForbidTouch = n;
}

void PanelBase::OnEnable() {
    // A kept (Frequent) panel may have been hidden half-way through closing.
    _closing = false;
}

void PanelBase::SetBlocker(bool shown) {
    if (auto* blocker = ForbidTouch.get()) blocker->SetActive(shown);
}

void PanelBase::BeforeShowPanel() {
    FindParts();
    if (auto* bg = BackGround.get()) bg->color = _colorArr[0];
    if (auto* window = Panel.get()) window->node()->SetLocalScale(glm::vec3(0.0f));
}

void PanelBase::ShowPanel() {
    FindParts();
    _dimTween.Kill();
    if (auto* bg = BackGround.get()) _dimTween = tw::Color(bg, _colorArr[1], kOpenDimSeconds).SetEase(tw::Ease::OutCirc);
    auto* window = Panel.get();
    if (!window) return;
    // Two sequences must not scale the same window at once.
    _windowTween.Kill();
    SetBlocker(true);
    // Held weakly, since the component may be gone when the callback runs.
    engine::Weak<PanelBase> self(this);
    engine::Node* w = window->node();
    // The window moves for 0.2 + 0.2 = 0.4 s and input returns then, while the dimmer runs on to
    // 0.5 s.
    _windowTween = tw::Sequence::Create()
                       .Append(tw::Scale(w, 1.2f, kOpenPopSeconds).SetEase(tw::Ease::OutCirc))
                       .Append(tw::Scale(w, 1.0f, kOpenPopSeconds).SetEase(tw::Ease::OutCirc))
                       .AppendCallback([self] {
                           if (self) self->SetBlocker(false);
                       })
                       .SetLink(node());
}

void PanelBase::HidePanel() {
    FindParts();
    if (_closing) return;
    _closing = true;
    _dimTween.Kill();
    if (auto* bg = BackGround.get()) _dimTween = tw::Color(bg, _colorArr[0], kCloseDimSeconds).SetEase(tw::Ease::InCirc);
    auto* window = Panel.get();
    if (!window) {
        PanelManager::Instance().HidePanel(Name);
        return;
    }
    _windowTween.Kill();
    SetBlocker(true);
    engine::Weak<PanelBase> self(this);
    engine::Node* w = window->node();
    // Growing for 0.1 s and shrinking for 0.2 s takes as long as the 0.3 s undimming, so both are
    // finished when the manager hides the panel.
    _windowTween = tw::Sequence::Create()
                       .Append(tw::Scale(w, 1.2f, kCloseGrowSeconds))
                       .Append(tw::Scale(w, 0.0f, kCloseShrinkSeconds).SetEase(tw::Ease::OutCirc))
                       .AppendCallback([self] {
                           if (self) PanelManager::Instance().HidePanel(self->Name);
                       })
                       .SetLink(node());
}

}  // namespace lumo
