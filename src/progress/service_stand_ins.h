#pragma once

#include <string_view>

namespace lumo {

// The economy's calls into other services. The analytics reports, banners and interstitials are
// not built yet, so those only log what they would do; replace a body here when its service lands.
namespace stand_in {

// SoundManager.Play(soundName, 0); nothing (logged) while the effects are not loaded. An unknown
// name throws std::invalid_argument.
void PlaySound(std::string_view soundName);
// The analytics click event (NormalClickEvent).
void ReportClick(std::string_view clickName);
// The analytics screen-view event (PanelEvent).
void ReportPanelView(std::string_view panelName);
// AdManager.ShowBanner / HideBanner / ShowInters(sceneName): this build has no advertising
// channel, so there is no banner or interstitial to show.
void ShowBanner();
void HideBanner();
void ShowInters(std::string_view sceneName);

}  // namespace stand_in
}  // namespace lumo
