/*
 * Carries the game's SDK calls to DalvoReceive and brings the native side's answers back as plain
 * success or failure callbacks. InitializeSdk must come first: it gives the receiver its bridge
 * and builds one node with the ad, login and exit-key components. Results travel from the receiver
 * to a listener component, then through a lambda to OnVideoResult or OnLoginResult, which run the
 * functions the game handed over. The lambdas reach the channel through the shared _self holder,
 * so results that arrive after the channel has ended are dropped.
 */
#include "platform/dalvo_sdk_instance.h"

#include <spdlog/spdlog.h>

#include "engine/scene/engine.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/input/back_key.h"
#include "platform/vantor_sdk.h"

namespace lumo {

void DalvoSdkADListener::RewardVideo(const std::string& code) {
    const bool watched = code == "1";
    // The receiver's kept callbacks run before the channel's own, and only for a watched video; a
    // failure reaches the channel alone.
    if (watched) DalvoReceive::GetInstance().result();
    if (callBack) callBack(watched);
}

void DalvoSdkLoginListener::InitSDKSuccessful() { spdlog::info("Dalvo: the native SDK is up"); }

void DalvoSdkLoginListener::InitSDKFail() {
    spdlog::warn("Dalvo: the native SDK failed to start");
    DalvoReceive::GetInstance().isLogin = false;
}

void DalvoSdkLoginListener::LoginSuccess() {
    DalvoReceive::GetInstance().isLogin = true;
    if (callBack) callBack(true);
}

void DalvoSdkLoginListener::LoginFail() {
    DalvoReceive& receive = DalvoReceive::GetInstance();
    receive.isLogin = false;
    // The native side hears of the logout before the game's failure callback runs, so a new login
    // started in that callback comes after it.
    receive.onLogout();
    if (callBack) callBack(false);
}

void ExitBtnChecker::Start() {
    if (!VantorSdk::HasInstance() || !VantorSdk::Instance().HasExit()) return;
    // The oldest listener: a screen that takes the back key itself still gets it first.
    _listener = engine::input::BackKey::Instance().Add([] {
        // Asked again at each press, since the facade may have gone or changed since Start.
        if (VantorSdk::HasInstance() && VantorSdk::Instance().HasExit()) VantorSdk::Instance().Exit();
    });
}

void ExitBtnChecker::OnDestroy() {
    if (_listener != 0 && engine::input::BackKey::HasInstance()) engine::input::BackKey::Instance().Remove(_listener);
    _listener = 0;
}

DalvoSdkInstance::DalvoSdkInstance(bool sdkOn, std::shared_ptr<IAndroidBridge> activity)
    : AndroidSdk(sdkOn, std::move(activity)) {}

// The holder is emptied first, so the lambdas handed out do nothing even while the teardown below
// runs.
DalvoSdkInstance::~DalvoSdkInstance() {
    *_self = nullptr;
    // The listeners' node goes with the channel; the receiver stays, without a native side.
    if (engine::Engine::HasInstance() && !engine::Engine::Instance().stopping()) {
        // All three components sit on this one node, so destroying it ends the login listener and
        // the exit checker as well.
        if (auto* l = _adListener.get()) engine::Destroy(l->node());
        if (DalvoReceive::HasInstance()) {
            DalvoReceive& receive = DalvoReceive::Instance();
            receive.initADListener(nullptr);
            receive.initLoginListener(nullptr);
            receive.SetOnBridgeLost(nullptr);
            // A bridge that someone else has set in the meantime stays in place.
            if (receive.bridge() == _activity.get()) receive.SetBridge(nullptr);
        }
    }
}

void DalvoSdkInstance::InitializeSdk(std::function<void(bool)> videoResult) {
    _videoCallBackHandle = std::move(videoResult);
    DalvoReceive& receive = DalvoReceive::Instance();
    receive.SetBridge(IsEnable ? _activity : nullptr);
    std::weak_ptr<DalvoSdkInstance*> self = _self;
    receive.SetOnBridgeLost([self] {
        if (auto s = self.lock(); s && *s && (*s)->_onLost) {
            // A copy, because the function may destroy the channel, and _onLost with it, while it
            // is still running.
            auto lost = (*s)->_onLost;
            lost();  // may end this channel
        }
    });
    engine::Node* node = engine::Node::Create("DalvoSdkADListener");
    engine::DontDestroyOnLoad(node);
    auto* ad = node->AddComponent<DalvoSdkADListener>();
    auto* login = node->AddComponent<DalvoSdkLoginListener>();
    node->AddComponent<ExitBtnChecker>();
    ad->callBack = [self](bool success) {
        if (auto s = self.lock(); s && *s) (*s)->OnVideoResult(success);
    };
    login->callBack = [self](bool success) {
        if (auto s = self.lock(); s && *s) (*s)->OnLoginResult(success);
    };
    _adListener = ad;
    _loginListener = login;
    receive.initADListener(ad);
    receive.initLoginListener(login);
}

void DalvoSdkInstance::OnVideoResult(bool success) {
    if (_videoCallBackHandle) _videoCallBackHandle(success);
}

void DalvoSdkInstance::OnLoginResult(bool success) {
    // Copied before the call: the function may call Login again, which would replace the stored
    // one while it runs.
    auto run = success ? _loginSuccess : _loginFail;
    if (run) run();
}

void DalvoSdkInstance::Login(std::function<void()> success, std::function<void()> fail) {
    // Stored before the request goes out, so an answer that comes during the call finds them. They
    // stay after a result: a later LoginFail runs the same fail function again.
    _loginSuccess = std::move(success);
    _loginFail = std::move(fail);
    DalvoReceive::Instance().Login();
}

void DalvoSdkInstance::ShowVideo(std::string_view) { ShowVideo(); }
// The outcome arrives through the ad listener, not through the receiver's callback.
void DalvoSdkInstance::ShowVideo() { DalvoReceive::Instance().ShowReward([] {}); }
bool DalvoSdkInstance::GetVideoFlag() { return DalvoReceive::Instance().getVideoFlag(); }
bool DalvoSdkInstance::GetIntersFlag() { return DalvoReceive::Instance().getIntersFlag(); }
void DalvoSdkInstance::ShowInters() { DalvoReceive::Instance().ShowInters(); }
void DalvoSdkInstance::ShowInters(std::string_view) { ShowInters(); }
void DalvoSdkInstance::ShowBanner(BannerType bannerType) {
    DalvoReceive::Instance().ShowBanner(std::to_string(static_cast<std::int32_t>(bannerType)));
}
void DalvoSdkInstance::HideBanner() { DalvoReceive::Instance().HideBanner(); }
bool DalvoSdkInstance::GetBigNativeFlag() { return DalvoReceive::Instance().getBigNativeFlag(); }
void DalvoSdkInstance::ShowBigNative() { DalvoReceive::Instance().showBigNative(); }
void DalvoSdkInstance::HideBigNative() { DalvoReceive::Instance().hideBigNative(); }
void DalvoSdkInstance::Exit() { DalvoReceive::Instance().Exit(); }
bool DalvoSdkInstance::IsSupportExit() { return DalvoReceive::Instance().isSupportExit(); }
ChannelName DalvoSdkInstance::GetChannelName() {
    return static_cast<ChannelName>(DalvoReceive::Instance().requestChannelValue());
}
bool DalvoSdkInstance::HasGameCounsel() { return GetChannelName() != ChannelName::HUA_WEI_FOREIGN; }

void DalvoSdkInstance::ShuShuDotEvent(std::string_view eventName, std::string_view data, const ReportValue& value) {
    DalvoReceive::Instance().UmCustomEvent(_reportDataCreator.CreateReportJson(eventName, data, value));
}

// The values alternate key and value; an odd count makes the creator throw std::invalid_argument,
// and nothing is sent.
void DalvoSdkInstance::ShuShuDotEvent(std::string_view eventName, const std::vector<ReportArg>& values) {
    DalvoReceive::Instance().UmCustomEvent(_reportDataCreator.CreateReportJson(eventName, values));
}

}  // namespace lumo
