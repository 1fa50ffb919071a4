#pragma once

#include <string_view>

namespace lumo {

// The economy's calls into services that are not built yet: the sound manager, the analytics
// reports and the panel manager. Each only logs what it would do, so the callers are already
// written against their final shape; replace a body here when its service lands.
namespace stand_in {

// SoundManager.Play(soundName, 0).
void PlaySound(std::string_view soundName);
// The analytics click event (NormalClickEvent).
void ReportClick(std::string_view clickName);
// The analytics screen-view event (PanelEvent).
void ReportPanelView(std::string_view panelName);
// PanelManager.ShowPanel(panelName, hierarchy, cacheMode).
void ShowPanel(std::string_view panelName, std::string_view hierarchy, std::string_view cacheMode);

}  // namespace stand_in
}  // namespace lumo
