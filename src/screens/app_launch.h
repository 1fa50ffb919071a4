#pragma once

#include <optional>
#include <string>

#include "framework/core/language_manager.h"

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace lumo {

struct UserData;

// The first scene's start-up: the profile (a new installation gets its user identifier), the ad
// facade and the panel manager on the scene's "PanelCanvas", the ad facade's tips shown as the
// panel manager's floating tips, and from then on tips that tell the player when the game is
// offline or cannot save. The interface language follows the system, unless one was asked for
// (`--language`), which is then switched to and kept as the stored choice.
class AppLaunch final : public engine::Component {
public:
    LUMO_COMPONENT(AppLaunch)

    void Awake() override;

    // Seconds since 1970 UTC, "_", a random number below 99999; only when the profile has none.
    // True when it was given one.
    static bool GiveUserId(UserData& user);
    // Has the player told, with a tip, when the content server stops or starts answering and when
    // progress could not be saved.
    static void ShowStateTips();
    // The language start-up switches to (none: the stored or the system's).
    static void SetLanguage(std::optional<framework::LanguageType> language) { language_ = language; }

private:
    static inline std::optional<framework::LanguageType> language_;
};

}  // namespace lumo
