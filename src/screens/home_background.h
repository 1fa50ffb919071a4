#pragma once

#include <array>
#include <memory>
#include <span>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/event_listener.h"
#include "panels/panel_base.h"

namespace engine::ui {
class RawImage;
}

namespace lumo {

// Behind the home screen's interface: the picture of the 3D stage ("3DTexture", a raw image of the
// stage camera's render texture), shown for the home and skin tabs and hidden for the song tab.
class HomeBackground final : public PanelBase, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(HomeBackground)

    engine::Weak<engine::ui::RawImage> _3DTexture;

    void Awake() override;
    void OnDestroy() override;
    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

private:
    static constexpr std::array<framework::EventID, 1> kEvents{framework::EventID::SetPanel};
    std::unique_ptr<framework::EventListener> _listener;
};

}  // namespace lumo
