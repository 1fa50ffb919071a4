#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/sdk_types.h"

namespace lumo {

// One analytics value: text, 32-bit integer or float.
using ReportValue = std::variant<std::string, std::int32_t, float>;
// One entry of a flat key, value, key, value... list.
using ReportArg = std::variant<std::string, std::int32_t, float, bool>;

// What a native channel can do. The facade asks for each capability by role, so a channel offers
// only those it has.
class IInitializeSdk {
public:
    virtual ~IInitializeSdk() = default;
    // `videoResult` receives the outcome of every rewarded video.
    virtual void InitializeSdk(std::function<void(bool)> videoResult) = 0;
    virtual void InitializeSdk(std::function<void(bool)> videoResult, std::string_view arg) {
        (void)arg;
        InitializeSdk(std::move(videoResult));
    }
};

class ILogin {
public:
    virtual ~ILogin() = default;
    virtual void Login(std::function<void()> success, std::function<void()> fail) = 0;
};

class IVideoAd {
public:
    virtual ~IVideoAd() = default;
    virtual void ShowVideo(std::string_view sceneName) = 0;
    virtual void ShowVideo() = 0;
    virtual bool GetVideoFlag() = 0;
};

class IIntersAd {
public:
    virtual ~IIntersAd() = default;
    virtual bool GetIntersFlag() = 0;
    virtual void ShowInters() = 0;
    virtual void ShowInters(std::string_view sceneName) = 0;
};

class IBannerAd {
public:
    virtual ~IBannerAd() = default;
    virtual void ShowBanner(BannerType bannerType) = 0;
    virtual void HideBanner() = 0;
};

class IBigNativeAd {
public:
    virtual ~IBigNativeAd() = default;
    virtual bool GetBigNativeFlag() = 0;
    virtual void ShowBigNative() = 0;
    virtual void HideBigNative() = 0;
};

class IExit {
public:
    virtual ~IExit() = default;
    virtual void Exit() = 0;
    virtual bool IsSupportExit() = 0;
};

class IGetSubChannel {
public:
    virtual ~IGetSubChannel() = default;
    virtual ChannelName GetChannelName() = 0;
};

class IHasGameCounsel {
public:
    virtual ~IHasGameCounsel() = default;
    virtual bool HasGameCounsel() = 0;
};

// Where analytics events end up: the native analytics service, or a local log.
class IShuShuDotEventCaller {
public:
    virtual ~IShuShuDotEventCaller() = default;
    virtual void ShuShuDotEvent(std::string_view eventName, std::string_view data, const ReportValue& value) = 0;
    virtual void ShuShuDotEvent(std::string_view eventName, const std::vector<ReportArg>& values) = 0;
};

// The Android channel family: every capability above.
class IDalvoSdk : public IInitializeSdk,
                  public ILogin,
                  public IVideoAd,
                  public IIntersAd,
                  public IBannerAd,
                  public IBigNativeAd,
                  public IExit,
                  public IGetSubChannel,
                  public IHasGameCounsel,
                  public IShuShuDotEventCaller {};

}  // namespace lumo
