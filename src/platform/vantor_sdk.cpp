/*
 * Routes native calls to the plugged-in channel, or gives a fixed answer when Channel() is null.
 * Init starts on the local log and moves to a channel if a native side is there; SetChannel ties
 * that channel's video outcomes to OnVideoResult. ShowVideo stores the callback pair that
 * OnVideoResult later uses up, and LoseChannel settles a pending pair as failed. Analytics take
 * their own path through _shuShu, which SetChannel replaces along with the channel.
 */
#include "platform/vantor_sdk.h"

#include <utility>

#include <spdlog/spdlog.h>

#include "engine/scene/engine.h"
#include "platform/analytics_log.h"
#include "platform/dalvo_sdk_instance.h"
#include "platform/native_channel.h"

namespace lumo {

void VantorSdk::Init() {
    engine::DontDestroyOnLoad(node());
    // Set ahead of the early return below, so events reach the log even when no channel gets
    // built.
    SetAnalytics(std::make_shared<AnalyticsLog>());
    // With a native side (the phone's activity, or a desktop one given with --native-side) the
    // facade runs on the Dalvo channel over it; without one, as with the SDK switched off.
    if (!AppConfig::SDK_ON || !NativeChannel::HasInstance() || !NativeChannel::Instance().bridge()) return;
    auto channel = std::make_shared<DalvoSdkInstance>(AppConfig::SDK_ON, NativeChannel::Instance().bridge());
    engine::Weak<VantorSdk> self(this);
    channel->SetOnLost([self] {
        if (self) self->LoseChannel();
    });
    // The lost handler has to be installed before this: SetChannel initialises the channel and
    // takes the pointer over, leaving `channel` empty.
    SetChannel(std::move(channel));
    spdlog::info("VantorSdk: the Dalvo channel over the native side");
}

void VantorSdk::LoseChannel() {
    // A video under way when the native side went will never report: it failed.
    const bool videoPending = _videoSuccessHandle || _videoFailHandle;
    SetChannel(nullptr);
    if (NativeChannel::HasInstance()) NativeChannel::Instance().Attach(nullptr);
    spdlog::warn("VantorSdk: the native side is gone; no channel from now on");
    // Runs last, when the channel is already gone, so a failure callback that starts another video
    // takes the path without a channel.
    if (videoPending) OnVideoResult(false);
}

void VantorSdk::SetChannel(std::shared_ptr<IDalvoSdk> channel) {
    _dalvoSdk = std::move(channel);
    if (!_dalvoSdk) {
        SetAnalytics(std::make_shared<AnalyticsLog>());
        return;
    }
    engine::Weak<VantorSdk> self(this);
    _dalvoSdk->InitializeSdk([self](bool success) {
        if (self) self->OnVideoResult(success);
    });
    // The channel is its own analytics caller, held here by a second shared_ptr. Dropping
    // _dalvoSdk alone would keep it alive, which is why the null branch above replaces the
    // analytics too.
    SetAnalytics(std::shared_ptr<IShuShuDotEventCaller>(_dalvoSdk));
}

void VantorSdk::SetAnalytics(std::shared_ptr<IShuShuDotEventCaller> caller) {
    _shuShu = caller ? std::make_unique<ShuShu>(std::move(caller)) : nullptr;
}

// SDK_ON is read on each call, so switching it off stops native calls at once while the channel
// stays plugged in. Events sent through _shuShu do not pass this check.
bool VantorSdk::IsEnable() const { return AppConfig::SDK_ON && _dalvoSdk != nullptr; }

void VantorSdk::Login(std::function<void()> success, std::function<void()> fail) {
    if (auto* c = Channel()) {
        c->Login(std::move(success), std::move(fail));
        return;
    }
    if (success) success();
}

bool VantorSdk::HasVideo() {
    auto* c = Channel();
    // True without a channel because ShowVideo then reports success at once; the checks for
    // interstitials and native ads answer false instead.
    return c ? c->GetVideoFlag() : true;
}

void VantorSdk::ShowVideo(std::string_view sceneName, std::function<void()> success, std::function<void()> fail) {
    // Stored before the request, so an outcome that arrives while ShowVideo is still running in
    // the channel already finds its callbacks.
    _videoSuccessHandle = std::move(success);
    _videoFailHandle = std::move(fail);
    if (auto* c = Channel()) {
        c->ShowVideo();
        return;
    }
    spdlog::info("VantorSdk: no ad channel, the video for \"{}\" counts as watched", sceneName);
    OnVideoResult(true);
}

void VantorSdk::OnVideoResult(bool success) {
    // Taken out before running: a repeated outcome from the native side grants nothing twice, and a
    // callback may start the next video.
    auto onSuccess = std::exchange(_videoSuccessHandle, nullptr);
    auto onFail = std::exchange(_videoFailHandle, nullptr);
    if (success) {
        if (onSuccess) onSuccess();
        // Raised on success even when no callback was stored; a failure raises nothing.
        OnVideoRewardSuccessEvent.Raise();
    } else if (onFail) {
        onFail();
    }
}

bool VantorSdk::HasInters() {
    auto* c = Channel();
    return c && c->GetIntersFlag();
}

void VantorSdk::ShowInters(std::string_view sceneName) {
    if (auto* c = Channel()) {
        c->ShowInters();
        return;
    }
    spdlog::info("VantorSdk: no ad channel, no interstitial for \"{}\"", sceneName);
}

void VantorSdk::ShowBanner(BannerType bannerType) {
    if (auto* c = Channel()) {
        c->ShowBanner(bannerType);
        return;
    }
    spdlog::info("VantorSdk: no ad channel, no banner");
}

void VantorSdk::HideBanner() {
    if (auto* c = Channel()) c->HideBanner();
}

bool VantorSdk::HasBigNative() {
    auto* c = Channel();
    return c && c->GetBigNativeFlag();
}

void VantorSdk::ShowBigNative() {
    if (auto* c = Channel()) {
        c->ShowBigNative();
        return;
    }
    spdlog::info("VantorSdk: no ad channel, no native ad");
}

void VantorSdk::HideBigNative() {
    if (auto* c = Channel()) c->HideBigNative();
}

bool VantorSdk::HasExit() {
    auto* c = Channel();
    return c && c->IsSupportExit();
}

void VantorSdk::Exit() {
    if (auto* c = Channel()) c->Exit();
}

bool VantorSdk::HasGameCounsel() {
    auto* c = Channel();
    return c && c->HasGameCounsel();
}

ChannelName VantorSdk::GetChannelName() {
    auto* c = Channel();
    return c ? c->GetChannelName() : ChannelName::UNKNOWN;
}

void VantorSdk::DotEvent(std::string_view eventName, std::string_view field, std::string_view value) {
    // Empty text is passed on as it is; ShuShu::DotEvent turns it into the integer 1.
    if (_shuShu) _shuShu->DotEvent(eventName, field, ReportValue(std::string(value)));
}

void VantorSdk::DotEvent(std::string_view eventName, std::string_view field, std::int32_t value) {
    if (_shuShu) _shuShu->DotEvent(eventName, field, ReportValue(value));
}

void VantorSdk::DotEvent(std::string_view eventName, std::string_view field, float value) {
    if (_shuShu) _shuShu->DotEvent(eventName, field, ReportValue(value));
}

void VantorSdk::DoEventMultiple(std::string_view eventName, const std::vector<ReportArg>& keyValues) {
    if (_shuShu) _shuShu->DotEvent(eventName, keyValues);
}

}  // namespace lumo
