#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "panels/panel_base.h"
#include "shared/name_tables.h"

namespace engine::ui {
class Button;
}

namespace lumo {

// The home screen's tab bar: skins, home and songs. Each button ("Bottom/skinBtn", "Bottom/homeBtn",
// "Bottom/musicBtn") has "bg", "logoImg", "logo_huiImg" (the greyed icon) and "text"; the selected
// tab shows its background, icon and label, the others only their greyed icon. The home tab is
// selected 0.1 s (scaled fixed-step time) after the bar is made.
class HomeBottom final : public PanelBase {
public:
    LUMO_COMPONENT(HomeBottom)

    static constexpr float kFirstTabDelay = 0.1f;
    static constexpr int kHomeTab = 1;
    // Tab index → the panel it opens.
    static constexpr std::array<std::string_view, 3> kTabs{PanelName::SkinPanel, PanelName::HomePanel,
                                                           PanelName::MusicPanel};

    engine::Weak<engine::ui::Button> _skinBtn;
    engine::Weak<engine::ui::Button> _homeBtn;
    engine::Weak<engine::ui::Button> _musicBtn;
    std::vector<engine::Weak<engine::ui::Button>> _btnList;

    void Awake() override;
    // The tab's look, then the tab switch.
    void SelectTab(int k);
    // The tab selected last; -1 before the first.
    int selected() const { return _selected; }

private:
    void Click(int k);
    int _selected = -1;
};

}  // namespace lumo
