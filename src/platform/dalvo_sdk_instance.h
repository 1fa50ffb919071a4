#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/singleton.h"
#include "platform/dalvo_messages.h"
#include "platform/dalvo_receive.h"
#include "platform/report_data_creator.h"
#include "platform/sdk_capabilities.h"

namespace lumo {

// What every Android channel holds: the bridge to the current activity, and whether it is on.
class AndroidSdk {
public:
    AndroidSdk(bool enable, std::shared_ptr<IAndroidBridge> activity)
        : IsEnable(enable && activity != nullptr), _activity(std::move(activity)) {}
    virtual ~AndroidSdk() = default;

    const bool IsEnable;

protected:
    std::shared_ptr<IAndroidBridge> _activity;
};

// Turns the native side's video result into the channel's outcome: "1" is a video watched to the
// end (the receiver's kept callbacks run too), anything else a failure.
class DalvoSdkADListener final : public engine::Component, public ADListener {
public:
    LUMO_COMPONENT(DalvoSdkADListener)
    std::function<void(bool)> callBack;
    void RewardVideo(const std::string& code) override;
};

// Login results: success sets DalvoReceive::isLogin; a failure, a logout or an account switch
// clears it and tells the native side onLogout (23).
class DalvoSdkLoginListener final : public engine::Component, public LoginListener {
public:
    LUMO_COMPONENT(DalvoSdkLoginListener)
    std::function<void(bool)> callBack;
    void InitSDKSuccessful() override;
    void InitSDKFail() override;
    void LoginSuccess() override;
    void LoginFail() override;
};

// The back key for the native side's exit dialog: when the native side owns one (isSupportExit,
// asked as the channel starts), a back key that no screen takes sends Exit (8); otherwise it leaves
// the back key alone (a run's back key then opens its settings screen).
class ExitBtnChecker final : public engine::Component {
public:
    LUMO_COMPONENT(ExitBtnChecker)
    void Start() override;
    void OnDestroy() override;
    bool listening() const { return _listener != 0; }

private:
    int _listener = 0;
};

// The Dalvo channel: every capability through the message bridge of DalvoReceive.
class DalvoSdkInstance final : public AndroidSdk, public IDalvoSdk {
public:
    explicit DalvoSdkInstance(bool sdkOn, std::shared_ptr<IAndroidBridge> activity);
    ~DalvoSdkInstance() override;

    // Makes "DalvoReceive" (when there is none) with this channel's bridge, and the listener node
    // "DalvoSdkADListener", both kept across scene loads; `videoResult` gets every video outcome.
    void InitializeSdk(std::function<void(bool)> videoResult) override;
    // Runs once when the native side is found gone.
    void SetOnLost(std::function<void()> fn) { _onLost = std::move(fn); }

    void Login(std::function<void()> success, std::function<void()> fail) override;
    void ShowVideo(std::string_view sceneName) override;
    void ShowVideo() override;
    bool GetVideoFlag() override;
    bool GetIntersFlag() override;
    void ShowInters() override;
    void ShowInters(std::string_view sceneName) override;
    void ShowBanner(BannerType bannerType) override;
    void HideBanner() override;
    bool GetBigNativeFlag() override;
    void ShowBigNative() override;
    void HideBigNative() override;
    void Exit() override;
    bool IsSupportExit() override;
    ChannelName GetChannelName() override;
    bool HasGameCounsel() override;
    void ShuShuDotEvent(std::string_view eventName, std::string_view data, const ReportValue& value) override;
    void ShuShuDotEvent(std::string_view eventName, const std::vector<ReportArg>& values) override;

private:
    void OnVideoResult(bool success);
    void OnLoginResult(bool success);

    std::function<void(bool)> _videoCallBackHandle;
    engine::Weak<DalvoSdkADListener> _adListener;
    engine::Weak<DalvoSdkLoginListener> _loginListener;
    ReportDataCreator _reportDataCreator;
    std::function<void()> _loginSuccess, _loginFail;
    std::function<void()> _onLost;
    // Callbacks given to the listeners and the receiver end with this channel.
    std::shared_ptr<DalvoSdkInstance*> _self = std::make_shared<DalvoSdkInstance*>(this);
};

}  // namespace lumo
