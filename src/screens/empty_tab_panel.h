#pragma once

#include <array>
#include <memory>
#include <span>

#include "engine/scene/registry.h"
#include "framework/core/event_listener.h"
#include "panels/home_tab.h"
#include "panels/panel_base.h"

namespace lumo {

// What a home tab shows while its own screen is not in this build: the tab's name ("title") and a
// line that says the screen is still to come ("note"). It opens and closes on SetPanel as every
// tab panel does, under the name it was shown with.
class EmptyTabPanel final : public PanelBase, public HomeTab, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(EmptyTabPanel)

    // Text keys of the tab names.
    static constexpr int kSongsTitle = 1001033;
    static constexpr int kSkinsTitle = 1001034;

    void Init() override;
    void OnDestroy() override;
    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

private:
    static constexpr std::array<framework::EventID, 1> kEvents{framework::EventID::SetPanel};
    std::unique_ptr<framework::EventListener> _listener;
};

}  // namespace lumo
