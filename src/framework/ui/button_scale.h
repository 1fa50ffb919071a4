#pragma once

#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_handlers.h"
#include "framework/core/expand_behaviour.h"

namespace framework {

// A button whose node grows a little while it is pressed, so a finger sees what it touched. A
// press grows it (or, pressed again before a release, shrinks it back); the release puts it back.
// Presses closer than two frames apart are taken as one (a second finger, a bouncing contact).
class ButtonScale final : public ExpandBehaviour,
                          public engine::ui::IPointerDownHandler,
                          public engine::ui::IPointerUpHandler {
public:
    LUMO_COMPONENT(ButtonScale)

    static constexpr float kGrowth = 0.1f;
    static constexpr float kDuration = 0.05f;
    static constexpr int kBlockFrames = 2;

    float scaleNum = 1.1f;       // the pressed scale: the start scale + kGrowth
    float startScaleNum = 1.0f;  // the scale it had when it was made
    bool ispress = false;
    bool forbideventflag = false;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPointerDown(const engine::ui::PointerEventData& data) override;
    // The release is when the button turns to its highlighted (selected) look: back to size.
    void OnPointerUp(const engine::ui::PointerEventData& data) override;

private:
    void ScaleTo(float target, bool growing);
    engine::tween::Tween _tween;
};

}  // namespace framework
