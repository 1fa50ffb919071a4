#pragma once

#include <string>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/core/expand_behaviour.h"


namespace lumo {

// One frame of a marquee: a text wider than its mask scrolls sideways by speed * dt and wraps
// round to the other side once it has left the mask; a text that fits sits at x = 0.
void ScrollMarquee(const engine::ui::RectTransform& mask, engine::ui::RectTransform& text, bool movingRight,
                   float speed, float dt);

// A marquee on the mask node: it scrolls the text element `TexTransform` (a path below this node,
// whose node carries the label) while `IsOn`.
//
// Fields: "TexTransform", "MaxWidth", "IsOn", "IsMovingRight", "Speed".
class MoveText final : public framework::ExpandBehaviour {
public:
    LUMO_COMPONENT(MoveText)

    std::string TexTransform;
    float MaxWidth = 0.0f;
    bool IsOn = false;
    bool IsMovingRight = false;
    float Speed = 100.0f;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

    void SetOn() { IsOn = true; }
    void SetOff() { IsOn = false; }
    // Sets the label's text; a frame later, once the text's rect has followed, the mask takes the
    // text's width up to MaxWidth and keeps its height.
    void SetText(const std::string& text);

    engine::ui::RectTransform* maskRect() const { return _maskRect.get(); }
    engine::ui::RectTransform* textRect() const { return _textRect.get(); }

private:
    void Resolve();

    engine::Weak<engine::ui::RectTransform> _maskRect;
    engine::Weak<engine::ui::RectTransform> _textRect;
};

}  // namespace lumo
