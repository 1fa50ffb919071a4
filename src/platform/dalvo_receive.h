#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/registry.h"
#include "framework/core/singleton.h"
#include "platform/dalvo_message.h"
#include "platform/dalvo_messages.h"

namespace lumo {

// Listener roles the receiver hands the native side's messages to.
class ADListener {
public:
    virtual ~ADListener() = default;
    virtual void RewardVideo(const std::string& code) = 0;
};
class LoginListener {
public:
    virtual ~LoginListener() = default;
    virtual void InitSDKSuccessful() = 0;
    virtual void InitSDKFail() = 0;
    virtual void LoginSuccess() = 0;
    virtual void LoginFail() = 0;
};
class PayListener {
public:
    virtual ~PayListener() = default;
    virtual void PayResult(std::int32_t code, const std::string& productId, const std::string& orderId) = 0;
};
class GiftListener {
public:
    virtual ~GiftListener() = default;
    virtual void onRedeemResult(std::int32_t propNumber, const std::string& propType, const std::string& msg) = 0;
};
class DALVOCallBack {
public:
    virtual ~DALVOCallBack() = default;
    virtual void onCallBack(std::int32_t type, const std::string& msg) = 0;
};
using ADResult = std::function<void()>;

// The game's end of the native message bridge, on the node "DalvoReceive" kept across scene
// loads: numbered messages to the native side through its bridge, and the native side's messages
// back, parsed and handed to the listener slots. Texts that arrive through the bridge are taken
// each frame; recieveMessageFromAndroid takes one directly (the Android entry point). Bad texts
// are logged and dropped, never thrown.
class DalvoReceive final : public framework::MonoSingleton<DalvoReceive> {
public:
    LUMO_COMPONENT(DalvoReceive)

    bool isLogin = false;
    std::string UserID;
    std::vector<ADResult> adResult;
    std::vector<ADResult> oldResult;

    static DalvoReceive& GetInstance() { return Instance(); }

    // Where messages go; null: nowhere (sends are logged and dropped, asks answer false / -1).
    void SetBridge(std::shared_ptr<IAndroidBridge> bridge);
    IAndroidBridge* bridge() const { return _bridge.get(); }
    // Runs once, the first frame after the bridge reports its native side gone.
    void SetOnBridgeLost(std::function<void()> fn) { _onLost = std::move(fn); }

    void initADListener(ADListener* l) { adListener = l; }
    void initLoginListener(LoginListener* l) { loginListener = l; }
    void initPayListener(PayListener* l) { payListener = l; }
    void initGiftListener(GiftListener* l) { giftListener = l; }
    void initQueryGameDataListener(DALVOCallBack* l) { QueryGameDataListener = l; }
    void initGetGameArchiveListener(DALVOCallBack* l) { GetGameArchive = l; }

    // Receiving.
    void recieveMessageFromAndroid(std::string_view data);
    void Dowork(std::int32_t type, const std::string& msg);

    // Sending.
    void Login();
    void onLogout();
    void switchAccount();
    void Pay(std::int32_t Price, std::string_view ProductId, std::string_view ProductName, std::string_view ProductDesc);
    void setPropDeliveredComplete(std::string_view orderId);
    void Gift(std::string_view msg);
    void ShowBanner(std::string_view msg);
    void HideBanner();
    void ShowSplash();
    void ShowInters();
    void ShowReward(ADResult Result);
    void Exit();
    void getDownloadUrl(std::string_view Version);
    void setGameArchive(std::string_view GameArchiveVersion, std::string_view data);
    void getGameArchive(std::string_view GameArchiveVersion);
    void Openforum();
    void showBigNative();
    void hideBigNative();
    void checkBigNative();
    void OpenMoreGame();
    void UmCustomEvent(std::string_view Event);
    void UmRegisterEvent(std::string_view Event);

    // Asking.
    bool getIntersFlag();
    bool getVideoFlag();
    bool getBigNativeFlag();
    bool isSupportExit();
    std::int32_t requestChannelValue();

    // Runs the kept video callbacks, then empties the list.
    void result();
    void CLearAllEvent() { adResult.clear(); }

    void Update() override;

protected:
    void Init() override;

private:
    void Send(SendAndroid code, std::string_view message = {});
    bool Ask(std::string_view method);

    ADListener* adListener = nullptr;
    LoginListener* loginListener = nullptr;
    PayListener* payListener = nullptr;
    GiftListener* giftListener = nullptr;
    DALVOCallBack* QueryGameDataListener = nullptr;
    DALVOCallBack* GetGameArchive = nullptr;
    std::shared_ptr<IAndroidBridge> _bridge;
    std::function<void()> _onLost;
};

}  // namespace lumo
