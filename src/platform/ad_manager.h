#pragma once

#include <functional>
#include <string_view>

#include "framework/core/singleton.h"

namespace lumo {

// Decides whether and how an advertisement is shown. This build has no advertising channel, so it
// behaves as the SDK does when switched off: a rewarded video is always available and succeeds at
// once, granting its reward inside the call.
class AdManager final : public framework::Singleton<AdManager> {
public:
    // Advertisements are switched off for this player; rewards come without a video.
    bool RemoveAd = false;

    bool GetVideoFlag() const { return true; }
    // Shows a rewarded video for the placement `sceneName`; `finishBack` runs only when the video
    // reports success (an empty callback is allowed).
    void ShowVideo(std::string_view sceneName, std::function<void()> finishBack);

private:
    friend class framework::Singleton<AdManager>;
    AdManager() = default;
};

}  // namespace lumo
