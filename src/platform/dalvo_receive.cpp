/*
 * Links the game to the native side: outgoing calls become numbered messages or questions on the
 * bridge, and incoming texts are parsed and routed to listeners. Update drives the receiving half,
 * taking the waiting texts and passing each through recieveMessageFromAndroid to Dowork, which
 * picks the listener by type. Sending works at once through Send and Ask, which tolerate a missing
 * bridge. Nothing here locks, so its state must be used from one thread; handing texts over
 * between threads is the bridge's task. A reward callback is kept in adResult until result() runs
 * it.
 */
#include "platform/dalvo_receive.h"

#include <spdlog/spdlog.h>

#include "engine/scene/engine.h"

namespace lumo {

void DalvoReceive::Init() { engine::DontDestroyOnLoad(node()); }

// Replaces the bridge only: listeners, kept callbacks and the lost-bridge handler stay as they
// are.
void DalvoReceive::SetBridge(std::shared_ptr<IAndroidBridge> bridge) { _bridge = std::move(bridge); }

void DalvoReceive::Update() {
    if (!_bridge) return;
    // Taken out first: a listener may send, or the bridge may go, while they are handled.
    std::shared_ptr<IAndroidBridge> bridge = _bridge;
    // Handled before the check for a lost side, so texts it sent just before going still reach
    // their listeners.
    for (const std::string& text : bridge->TakeReceived()) recieveMessageFromAndroid(text);
    // The second test covers a listener that installed another bridge during the loop; that new
    // one must not be dropped for the old one's end.
    if (!bridge->Alive() && _bridge == bridge) {
        spdlog::error("DalvoReceive: the native side is gone; going on without a channel");
        _bridge.reset();
        // The handler is taken out of its slot before it runs, so it fires once and may itself set
        // a new handler or bridge.
        if (auto lost = std::exchange(_onLost, nullptr)) lost();
    }
}

void DalvoReceive::recieveMessageFromAndroid(std::string_view data) {
    std::string error;
    auto message = ParseDalvoMessage(data, error);
    if (!message) {
        spdlog::error("DalvoReceive: a message from the native side was dropped: {}: {}", error, LogExcerpt(data));
        return;
    }
    spdlog::info("DalvoReceive: type {} msg {}", message->type, LogExcerpt(message->msg));
    Dowork(message->type, message->msg);
}

// The listeners are plain pointers that are not owned here: each must outlive its use or be reset
// to null through its init method. The cast accepts any 32-bit value, and a type without a case,
// such as 99, falls out of the switch to the last log line.
void DalvoReceive::Dowork(std::int32_t type, const std::string& msg) {
    auto noListener = [&](const char* slot) {
        spdlog::info("DalvoReceive: type {} dropped: no {} listener", type, slot);
    };
    switch (static_cast<FromAndroid>(type)) {
    case FromAndroid::InitSDKSuccessful:
        if (loginListener) loginListener->InitSDKSuccessful(); else noListener("login");
        return;
    case FromAndroid::InitSDKFail:
        if (loginListener) loginListener->InitSDKFail(); else noListener("login");
        return;
    case FromAndroid::LoginSuccess:
        spdlog::info("DalvoReceive: logged in as {}", LogExcerpt(msg));
        if (loginListener) loginListener->LoginSuccess(); else noListener("login");
        return;
    // Three codes share one reaction: after a logout or an account switch the listener gets the
    // same call as after a failed login.
    case FromAndroid::LoginFail:
    case FromAndroid::logoutResult:
    case FromAndroid::onSwitchAccount:
        if (loginListener) loginListener->LoginFail(); else noListener("login");
        return;
    case FromAndroid::Exit: return;
    case FromAndroid::PayResult: {
        std::string error;
        // `msg` is itself JSON here. A body that does not parse never reaches the listener, so no
        // half-filled result is delivered.
        auto body = ParsePayBody(msg, error);
        if (!body) {
            spdlog::error("DalvoReceive: a pay result was dropped: {}", error);
            return;
        }
        if (payListener) payListener->PayResult(body->payResult, body->productId, body->orderId); else noListener("pay");
        return;
    }
    case FromAndroid::onRedeemResult: {
        std::string error;
        auto body = ParseGiftBody(msg, error);
        if (!body) {
            spdlog::error("DalvoReceive: a gift result was dropped: {}", error);
            return;
        }
        if (giftListener) giftListener->onRedeemResult(body->propNumber, body->propType, body->msg); else noListener("gift");
        return;
    }
    case FromAndroid::onResult:
        // The text goes on unparsed, and the kept reward callbacks are not run here; that takes a
        // separate call to result().
        if (adListener) adListener->RewardVideo(msg); else noListener("ad");
        return;
    case FromAndroid::onResourceResult:
        // The type goes along with the text, so one object can serve both this slot and the
        // archive slot and tell them apart.
        if (QueryGameDataListener) QueryGameDataListener->onCallBack(type, msg); else noListener("resource");
        return;
    case FromAndroid::getGameArchive:
        // GetGameArchive is the listener slot; getGameArchive, differing only in its first letter,
        // is the method that sends the request.
        if (GetGameArchive) GetGameArchive->onCallBack(type, msg); else noListener("archive");
        return;
    }
    spdlog::info("DalvoReceive: unknown type {} ignored", type);
}

void DalvoReceive::Send(lumo::SendAndroid code, std::string_view message) {
    if (!_bridge) {
        spdlog::info("DalvoReceive: no native side for message {}", static_cast<int>(code));
        return;
    }
    _bridge->Send(code, message);
}

// False also stands for a missing bridge, so a feature counts as unavailable when there is nobody
// to ask.
bool DalvoReceive::Ask(std::string_view method) {
    const bool answer = _bridge && _bridge->AskFlag(method);
    spdlog::info("DalvoReceive: {} -> {}", method, answer);
    return answer;
}

void DalvoReceive::Login() { Send(SendAndroid::Login); }
void DalvoReceive::onLogout() { Send(SendAndroid::onLogout); }
void DalvoReceive::switchAccount() { Send(SendAndroid::switchAccount); }
void DalvoReceive::Pay(std::int32_t Price, std::string_view ProductId, std::string_view ProductName,
                       std::string_view ProductDesc) {
    // The four values travel as one JSON text; the outcome comes back later as a PayResult
    // message.
    Send(SendAndroid::Pay, PayMessage(Price, ProductId, ProductName, ProductDesc));
}
void DalvoReceive::setPropDeliveredComplete(std::string_view orderId) { Send(SendAndroid::payOK, orderId); }
void DalvoReceive::Gift(std::string_view msg) { Send(SendAndroid::Gift, msg); }
void DalvoReceive::ShowBanner(std::string_view msg) { Send(SendAndroid::BannerAD, msg); }
void DalvoReceive::HideBanner() { Send(SendAndroid::HideBanner); }
void DalvoReceive::ShowSplash() { Send(SendAndroid::ShowSplash); }
void DalvoReceive::ShowInters() {
    // Asks first, so without a ready advertisement, or without a bridge, nothing is sent and the
    // caller is not told.
    if (getIntersFlag()) Send(SendAndroid::ShowInterVideo);
}
void DalvoReceive::ShowReward(ADResult Result) {
    // With no video available `Result` is discarded without being run, and a callback kept from
    // earlier stays in the list.
    if (!getVideoFlag()) return;
    // A new request replaces a callback still waiting, so that one never runs. The new one is
    // stored before sending, to be in place whenever the answer comes.
    adResult.clear();
    adResult.push_back(std::move(Result));
    Send(SendAndroid::ShowRewardedVideo);
}
void DalvoReceive::Exit() { Send(SendAndroid::Exit); }
void DalvoReceive::getDownloadUrl(std::string_view Version) { Send(SendAndroid::queryGameData, Version); }
void DalvoReceive::setGameArchive(std::string_view GameArchiveVersion, std::string_view data) {
    // Version and data share one text, joined by an underscore: "3" and "abc" are sent as "3_abc".
    Send(SendAndroid::setGameArchive, std::string(GameArchiveVersion) + "_" + std::string(data));
}
void DalvoReceive::getGameArchive(std::string_view GameArchiveVersion) {
    Send(SendAndroid::getGameArchive, GameArchiveVersion);
}
void DalvoReceive::Openforum() { Send(SendAndroid::OpenMoment); }
// Sent without asking getBigNativeFlag, unlike ShowInters and ShowReward, which check their flags;
// a caller that cares must ask first.
void DalvoReceive::showBigNative() { Send(SendAndroid::showBigNative); }
void DalvoReceive::hideBigNative() { Send(SendAndroid::hideBigNative); }
void DalvoReceive::checkBigNative() { Send(SendAndroid::checkBigNative); }
void DalvoReceive::OpenMoreGame() { Send(SendAndroid::OpenMoreGame); }
void DalvoReceive::UmCustomEvent(std::string_view Event) { Send(SendAndroid::UmCustomEvent, Event); }
void DalvoReceive::UmRegisterEvent(std::string_view Event) { Send(SendAndroid::UmRegisterEvent, Event); }

bool DalvoReceive::getIntersFlag() { return Ask("getIntersFlag"); }
bool DalvoReceive::getVideoFlag() { return Ask("getVideoFlag"); }
bool DalvoReceive::getBigNativeFlag() { return Ask("getBigNativeFlag"); }
bool DalvoReceive::isSupportExit() { return Ask("isSupportExit"); }
std::int32_t DalvoReceive::requestChannelValue() {
    // -1 covers both a missing bridge and one that could not answer.
    const std::int32_t value = _bridge ? _bridge->AskInt("requestChannelValue") : -1;
    spdlog::info("DalvoReceive: requestChannelValue -> {}", value);
    return value;
}

void DalvoReceive::result() {
    // The list is moved aside first, so a callback may call ShowReward again: its new entry lands
    // in the emptied member, not in the vector being walked, and waits for the next result(). The
    // clear() is needed because a moved-from vector has no guaranteed content.
    auto callbacks = std::move(adResult);
    adResult.clear();
    for (auto& cb : callbacks)
        if (cb) cb();
    // Logged only if no callback queued another one while running.
    if (adResult.empty()) spdlog::info("清除成功");
}

}  // namespace lumo
