#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// Message codes the game sends to the Android activity. 9 and 10 are unused in this direction.
enum class SendAndroid : std::int32_t {
    InitSDK = 0,
    Login = 1,
    Pay = 2,
    ShowInterVideo = 3,
    BannerAD = 4,
    ShowRewardedVideo = 5,
    Gift = 6,
    payOK = 7,
    Exit = 8,
    ShowSplash = 11,
    queryGameData = 12,
    OpenMoment = 13,
    HideBanner = 14,
    getBigNativeFlag = 15,
    hideBigNative = 16,
    checkBigNative = 17,
    OpenMoreGame = 18,
    showBigNative = 19,
    UmCustomEvent = 20,
    UmCustomEvents = 21,
    switchAccount = 22,
    onLogout = 23,
    UmRegisterEvent = 24,
    setGameArchive = 25,
    getGameArchive = 26,
};

// Message codes the Android side sends back, as the "type" of {"type": ..., "msg": "..."}.
enum class FromAndroid : std::int32_t {
    InitSDKSuccessful = 0,
    InitSDKFail = 1,
    LoginSuccess = 2,
    LoginFail = 3,
    Exit = 4,
    PayResult = 5,
    onRedeemResult = 6,
    onResult = 7,
    onResourceResult = 8,
    logoutResult = 9,
    onSwitchAccount = 10,
    getGameArchive = 11,
};

// What the Android channel needs from the current activity: one message-receiving method taking a
// code and a text (empty when there is nothing to say), and queries answered at once; and the texts
// the native side sent back, handed over on the main thread. Implemented by the Android glue (JNI)
// and, on the desktop, by a native side run as a child process (NativeSideProcess).
class IAndroidBridge {
public:
    virtual ~IAndroidBridge() = default;
    virtual void Send(SendAndroid code, std::string_view message) = 0;
    // "getIntersFlag", "getVideoFlag", "getBigNativeFlag", "isSupportExit". False when the native
    // side cannot answer.
    virtual bool AskFlag(std::string_view method) = 0;
    // "requestChannelValue": the store channel as a ChannelName number; -1 when it cannot answer.
    virtual std::int32_t AskInt(std::string_view method) = 0;
    // The texts received since the last call, oldest first (each one {"type": ..., "msg": ...}).
    virtual std::vector<std::string> TakeReceived() { return {}; }
    // False once the native side is gone (it exited, hung or broke the line format); the game then
    // goes on without a channel.
    virtual bool Alive() const { return true; }
};

}  // namespace lumo
