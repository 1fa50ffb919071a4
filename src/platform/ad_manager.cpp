/*
 * Decides whether an advertising request reaches VantorSdk. Init looks the user up in the
 * whitelist table, and a match sets RemoveAd, which the Show methods test first. Videos and
 * interstitials are also reported and checked for availability before they are shown.
 */
#include "platform/ad_manager.h"

#include <string>

#include <spdlog/spdlog.h>

#include "framework/core/language_manager.h"
#include "platform/report_manager.h"
#include "platform/vantor_sdk.h"
#include "tables/all_tables.h"

namespace lumo {

void AdManager::Init(std::string_view userId) {
    if (AllTables::HasInstance()) {
        for (const auto& row : AllTables::Instance().IdList.Data) {
            // The empty check keeps a missing user id from matching a table row whose UserId is
            // blank.
            if (!userId.empty() && row.UserId == userId) {
                spdlog::info("广告白名单 {}", userId);
                RemoveAd = true;
                // A whitelisted user returns before Login, so this method does not log them in to
                // the SDK.
                return;
            }
        }
    } else {
        spdlog::warn("AdManager: the design tables are not loaded, no advertising whitelist");
    }
    VantorSdk::Instance().Login();
}

bool AdManager::GetVideoFlag() { return VantorSdk::Instance().HasVideo(); }

void AdManager::ShowVideo(std::string_view sceneName, std::function<void()> finishBack) {
    if (RemoveAd) {
        // The callback runs at once, so a whitelisted player gets the result without a video or a
        // report.
        if (finishBack) finishBack();
        return;
    }
    // Reported before the availability check, so requests that find no video are counted as well.
    ReportManager::Instance().ReportData(ReportEvent::RewardAd, RewardAdEvent::scene, sceneName);
    auto& sdk = VantorSdk::Instance();
    if (sdk.HasVideo()) {
        sdk.ShowVideo(sceneName, std::move(finishBack));
        return;
    }
    // Without a language manager the tip is the key's number as text. On this path finishBack is
    // not called.
    std::string tip = framework::LanguageManager::HasInstance()
                          ? framework::LanguageManager::Instance().GetValue(kNoVideoTipKey)
                          : std::to_string(kNoVideoTipKey);
    if (ShowTip)
        ShowTip(tip);
    else
        spdlog::info("AdManager: no video for \"{}\", tip: {}", sceneName, tip);
}

bool AdManager::GetIntersFlag() {
    bool has = VantorSdk::Instance().HasInters();
    spdlog::info("是否有插屏广告 {}", has);
    return has;
}

void AdManager::ShowInters(std::string_view sceneName) {
    if (RemoveAd) return;
    ReportManager::Instance().ReportData(ReportEvent::IntersAd, RewardAdEvent::scene, sceneName);
    if (GetIntersFlag())
        VantorSdk::Instance().ShowInters(sceneName);
    else
        spdlog::info("暂无插屏广告");
}

void AdManager::ShowBanner() {
    if (RemoveAd) return;
    auto& sdk = VantorSdk::Instance();
    // The banner and the big native ad replace each other: each Show method hides the other kind
    // first.
    sdk.HideBigNative();
    sdk.ShowBanner(BannerType::Bottom);
}

void AdManager::HideBanner() { VantorSdk::Instance().HideBanner(); }

bool AdManager::GetBigNativeFlag() {
    bool has = VantorSdk::Instance().HasBigNative();
    spdlog::info("是否有原生大图广告 {}", has);
    return has;
}

void AdManager::ShowBigNative() {
    if (RemoveAd) return;
    auto& sdk = VantorSdk::Instance();
    sdk.HideBanner();
    sdk.ShowBigNative();
}

void AdManager::HideBigNative() { VantorSdk::Instance().HideBigNative(); }

}  // namespace lumo
