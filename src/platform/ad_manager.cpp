#include "platform/ad_manager.h"

#include <spdlog/spdlog.h>

namespace lumo {

void AdManager::ShowVideo(std::string_view sceneName, std::function<void()> finishBack) {
    if (!RemoveAd) {
        // The analytics service is not built yet: the RewardAd report only reaches the log.
        spdlog::info("report RewardAd scene={}", sceneName);
    }
    // No ad channel on this platform: the video counts as watched at once.
    if (finishBack) finishBack();
}

}  // namespace lumo
