#pragma once

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"

namespace engine::ui {
class CanvasGroup;
}

namespace framework {

// The framework's loading overlay: shown (opaque, taking every touch beneath) while the count of
// loads under way is above 0, hidden (clear, letting touches through) at 0. While shown, the
// spinner "Panel/Img_Loading" turns by -60 degrees a second of scaled frame time about the view axis.
class UILoadingTips final : public engine::Component {
public:
    LUMO_COMPONENT(UILoadingTips)

    static constexpr float kSpinDegreesPerSecond = -60.0f;

    int LoadingCounter = 0;
    bool isLoading = false;

    void Awake() override;
    void Update() override;

    void LoadingStart();
    void LoadingDone();
    engine::Node* spinner() const { return _spinner.get(); }

private:
    void Apply();

    engine::Weak<engine::ui::CanvasGroup> _group;
    engine::Weak<engine::Node> _spinner;
};

}  // namespace framework
