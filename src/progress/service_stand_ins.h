#pragma once

#include <string_view>

namespace lumo {

// The economy's calls into other services. The panel manager is not built yet, so that
// call only logs what it would do; replace a body here when its service lands.
namespace stand_in {

// SoundManager.Play(soundName, 0); nothing (logged) while the effects are not loaded. An unknown
// name throws std::invalid_argument.
void PlaySound(std::string_view soundName);
// PanelManager.ShowPanel(panelName, hierarchy, cacheMode).
void ShowPanel(std::string_view panelName, std::string_view hierarchy, std::string_view cacheMode);

}  // namespace stand_in
}  // namespace lumo
