#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/registry.h"
#include "framework/core/hook.h"
#include "framework/core/singleton.h"
#include "platform/sdk_capabilities.h"
#include "platform/sdk_types.h"
#include "platform/shu_shu.h"

namespace lumo {

// The one door to the phone's native services (ads, login, analytics, exit). Game code talks only
// to this facade. When a native side is attached (NativeChannel: the phone's activity, or a desktop
// native side given with --native-side) the facade builds the Dalvo channel over it at creation;
// a channel can also be plugged in with SetChannel. While there is none (desktop, tools, tests, or
// after the native side went away) the facade acts as with the SDK switched off: rewarded videos
// succeed at once, there are no interstitials, banners or native ads, login succeeds, and
// analytics go to the local log in the data folder.
class VantorSdk final : public framework::MonoSingleton<VantorSdk> {
public:
    LUMO_COMPONENT(VantorSdk)

    static constexpr std::string_view GOOGLE_SDK_CLASS_NAME = "Vantor.GoogleSdkInstance";
    static constexpr std::string_view DALVO_SDK_CLASS_NAME = "Vantor.DalvoSdkInstance";
    static constexpr std::string_view BYTE_DANCE_SDK_CLASS_NAME = "Vantor.ByteDanceSdkInstance";

    // Runs after the success callback of every rewarded video.
    static inline framework::Hook OnVideoRewardSuccessEvent;
    static inline framework::Hook OnRecordCompleteEvent;

    // Uses `channel` for every native call from now on, initialised with this facade's video-result
    // handler; its analytics replace the local log. Null goes back to no channel.
    void SetChannel(std::shared_ptr<IDalvoSdk> channel);
    // Sends analytics to `caller` (null: drop them). Tests point this at their own log file.
    void SetAnalytics(std::shared_ptr<IShuShuDotEventCaller> caller);
    bool HasAnalytics() const { return _shuShu != nullptr; }

    // Whether native calls reach a channel: the SDK is switched on and one is plugged in.
    bool IsEnable() const;
    SdkType GetSdkType() const { return IsEnable() ? SdkType::Dalvo : SdkType::None; }

    void Login(std::function<void()> success = {}, std::function<void()> fail = {});

    bool HasVideo();
    // Keeps the pair (replacing an earlier one) until this video's outcome arrives; either may be
    // empty. Each outcome runs at most one of them once.
    void ShowVideo(std::string_view sceneName, std::function<void()> success, std::function<void()> fail = {});

    bool HasInters();
    void ShowInters(std::string_view sceneName);
    void ShowBanner(BannerType bannerType);
    void HideBanner();
    bool HasBigNative();
    void ShowBigNative();
    void HideBigNative();
    bool HasExit();
    void Exit();
    bool HasGameCounsel();
    ChannelName GetChannelName();

    void DotEvent(std::string_view eventName, std::string_view field, std::string_view value);
    void DotEvent(std::string_view eventName, std::string_view field, std::int32_t value);
    void DotEvent(std::string_view eventName, std::string_view field, float value);
    void DoEventMultiple(std::string_view eventName, const std::vector<ReportArg>& keyValues);

    // Screen recording exists only on mini-game platforms.
    bool CanRecord() const { return false; }
    bool StartRecord() const { return false; }
    bool StopRecord() const { return true; }
    float GetRecordDuration() const { return 0.0f; }
    bool CanShareRecord() const { return false; }
    void ShareRecord() const {}
    void ClearRecord() const {}
    void OpenReview() const {}

protected:
    void Init() override;

private:
    // Where every video outcome lands, from the channel or from the stand-alone path.
    void OnVideoResult(bool success);
    // The native side went away: back to no channel; a video under way counts as failed.
    void LoseChannel();
    IDalvoSdk* Channel() const { return IsEnable() ? _dalvoSdk.get() : nullptr; }

    std::function<void()> _videoSuccessHandle;
    std::function<void()> _videoFailHandle;
    std::shared_ptr<IDalvoSdk> _dalvoSdk;
    std::unique_ptr<ShuShu> _shuShu;
};

}  // namespace lumo
