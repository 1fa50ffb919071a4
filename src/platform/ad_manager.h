#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/core/singleton.h"

namespace lumo {

// Decides whether and how an advertisement is shown, over the SDK facade, and switches all
// advertising off for whitelisted players.
class AdManager final : public framework::Singleton<AdManager> {
public:
    // The localised tip shown when no rewarded video is available.
    static constexpr std::int32_t kNoVideoTipKey = 1001027;

    // Advertisements are switched off for this player; rewards come without a video.
    bool RemoveAd = false;

    // Once at launch, after the profile and the design tables are loaded: a whitelisted player
    // (`userId` in the IdList table) gets no advertisements; the others log in to the facade.
    // Making the instance does none of this, so a screen reaching the service early cannot run it
    // before the data is in.
    void Init(std::string_view userId);

    bool GetVideoFlag();
    // Shows a rewarded video for the placement `sceneName`; `finishBack` runs only when the video
    // reports success (an empty callback is allowed).
    void ShowVideo(std::string_view sceneName, std::function<void()> finishBack);
    bool GetIntersFlag();
    void ShowInters(std::string_view sceneName);
    void ShowBanner();
    void HideBanner();
    bool GetBigNativeFlag();
    void ShowBigNative();
    void HideBigNative();

    // Shows a floating tip; set by the panel manager. Without one the tip only reaches the log.
    static inline std::function<void(const std::string&)> ShowTip;

private:
    friend class framework::Singleton<AdManager>;
    AdManager() = default;
};

}  // namespace lumo
