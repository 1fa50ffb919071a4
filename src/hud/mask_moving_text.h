#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/rect_transform.h"


namespace lumo {

// A marquee on the text node itself: it scrolls its own rect inside the mask while `IsOn`.
// "MaskRectTransform" is a path below the parent node; empty means the parent is the mask.
//
// Fields: "MaskRectTransform", "IsOn", "IsMovingRight", "Speed".
class MaskMovingText final : public engine::Component {
public:
    LUMO_COMPONENT(MaskMovingText)

    std::string MaskRectTransform;
    bool IsOn = false;
    bool IsMovingRight = false;
    float Speed = 100.0f;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

    void SetOn() { IsOn = true; }
    void SetOff() { IsOn = false; }

private:
    void Resolve();

    engine::Weak<engine::ui::RectTransform> _maskRect;
    engine::Weak<engine::ui::RectTransform> _rect;
};

}  // namespace lumo
