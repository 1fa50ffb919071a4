/*
 * Tests the message layer between the game and an Android activity: parsing the incoming type and
 * msg texts, the codes and bodies sent out, and the way results reach callbacks and listeners.
 * FakeBridge stands for the activity. It records what the game sends and asks, and a test puts
 * replies into its inbox, which Step takes out and passes on to DalvoReceive. Clearing alive makes
 * the next Step give up the channel. The receiver and the SDK are shared instances, so listeners
 * that are locals of a test are unset before it ends.
 */
#include "platform/dalvo_receive.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/input/back_key.h"
#include "platform/dalvo_sdk_instance.h"
#include "platform/native_channel.h"
#include "platform_fixture.h"
#include "test_helpers.h"

namespace lumo {
namespace {

// An activity that writes down every message and answers questions from its table.
class FakeBridge final : public IAndroidBridge {
public:
    // Codes are kept as plain numbers, so the tests compare them with the values that go over the
    // wire and not with enum names.
    std::vector<std::pair<int, std::string>> sent;
    std::vector<std::string> asked;
    bool video = true, inters = true, bigNative = false, exitFlag = true;
    std::int32_t channel = 1008;
    std::vector<std::string> inbox;
    bool alive = true;

    void Send(SendAndroid code, std::string_view message) override {
        sent.emplace_back(static_cast<int>(code), std::string(message));
    }
    bool AskFlag(std::string_view method) override {
        asked.emplace_back(method);
        if (method == "getVideoFlag") return video;
        if (method == "getIntersFlag") return inters;
        if (method == "getBigNativeFlag") return bigNative;
        if (method == "isSupportExit") return exitFlag;
        // A question the fake does not know is still recorded in asked and then answered no.
        return false;
    }
    // The method name is recorded but does not change the answer: the channel number is returned
    // for whatever is asked.
    std::int32_t AskInt(std::string_view method) override {
        asked.emplace_back(method);
        return channel;
    }
    // Hands over the queued texts and leaves the inbox empty in one go, so each text is delivered
    // once.
    std::vector<std::string> TakeReceived() override { return std::exchange(inbox, {}); }
    bool Alive() const override { return alive; }
};

TEST(DalvoMessageParse, TypeAsANumberOrANumericStringAndMsgAsAString) {
    // A type may be a JSON integer or a string holding nothing but a decimal integer. A minus sign
    // and leading zeros are accepted, so "0011" is 11, while a plus sign, a space, a hex prefix or
    // a fraction is refused. Even 7.0 is refused, and 2147483648 is one more than a 32-bit integer
    // holds.
    const struct {
        const char* text;
        std::optional<int> type;  // none: refused
        // For an accepted text this is the exact msg; for a refused one it is a part of the
        // reason.
        const char* msgOrError;
    } cases[] = {
        {R"({"type":7,"msg":"1"})", 7, "1"},
        {R"({"type":"7","msg":"1"})", 7, "1"},
        {R"({"msg":"x","type":"-3"})", -3, "x"},
        {R"({"type":"0011","msg":""})", 11, ""},
        {R"({"type":2,"msg":"账号","extra":[1]})", 2, "账号"},
        {"not json", std::nullopt, "not a JSON object"},
        {"[7, \"1\"]", std::nullopt, "not a JSON object"},
        {R"("{\"type\":7}")", std::nullopt, "not a JSON object"},
        {R"({"msg":"1"})", std::nullopt, "no \"type\""},
        {R"({"type":7})", std::nullopt, "no \"msg\""},
        {R"({"type":7,"msg":1})", std::nullopt, "\"msg\" is not a string"},
        {R"({"type":"seven","msg":""})", std::nullopt, "is not a decimal integer"},
        {R"({"type":" 7","msg":""})", std::nullopt, "is not a decimal integer"},
        {R"({"type":"+7","msg":""})", std::nullopt, "is not a decimal integer"},
        {R"({"type":"0x7","msg":""})", std::nullopt, "is not a decimal integer"},
        {R"({"type":7.5,"msg":""})", std::nullopt, "is not a decimal integer"},
        {R"({"type":7.0,"msg":""})", std::nullopt, "is not a decimal integer"},
        {R"({"type":"2147483648","msg":""})", std::nullopt, "is not a decimal integer"},
        {R"({"type":true,"msg":""})", std::nullopt, "neither a number nor a string"},
        {R"({"type":null,"msg":""})", std::nullopt, "neither a number nor a string"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto m = ParseDalvoMessage(c.text, error);
        if (c.type) {
            ASSERT_TRUE(m) << c.text << ": " << error;
            EXPECT_EQ(m->type, *c.type) << c.text;
            EXPECT_EQ(m->msg, c.msgOrError) << c.text;
        } else {
            EXPECT_FALSE(m) << c.text;
            EXPECT_NE(error.find(c.msgOrError), std::string::npos) << c.text << ": " << error;
        }
    }
    std::string error;
    // The msg alone fills the limit, and the 19 characters around it push the whole text over.
    const std::string huge = R"({"type":7,"msg":")" + std::string(kMaxDalvoMessageBytes, 'x') + "\"}";
    EXPECT_FALSE(ParseDalvoMessage(huge, error));
    EXPECT_NE(error.find("over the limit"), std::string::npos) << error;

    // The number in a body may also come as a string, so "1" becomes 1. A missing orderId or a
    // number such as "many" refuses the whole body.
    const auto pay = ParsePayBody(R"({"payResult":"1","productId":"p","orderId":"o"})", error);
    ASSERT_TRUE(pay) << error;
    EXPECT_EQ(pay->payResult, 1);
    EXPECT_FALSE(ParsePayBody(R"({"payResult":1,"productId":"p"})", error));
    EXPECT_FALSE(ParseGiftBody(R"({"propNumber":"many","propType":"d","msg":""})", error));
    // Compared as text, so the order of the four fields is fixed as well as their values.
    EXPECT_EQ(PayMessage(6, "gem", "Gems", "60 gems"),
              R"({"Price":6,"ProductId":"gem","ProductName":"Gems","ProductDesc":"60 gems"})");
}

class DalvoReceiveTest : public test::PlatformTest {
protected:
    // The base fixture is set up first, and the bridge is attached before the test body runs, so a
    // test finds the native side in place.
    void SetUp() override {
        PlatformTest::SetUp();
        NativeChannel::Instance().Attach(bridge);
    }
    DalvoReceive& Receive() { return DalvoReceive::Instance(); }
    // The test framework builds a new fixture object for each test, so each one starts with empty
    // records and the default flags.
    std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
};

TEST_F(DalvoReceiveTest, EverySendingOperationSendsItsCodeAndBody) {
    DalvoReceive& r = Receive();
    r.SetBridge(bridge);
    EXPECT_EQ(r.node()->name(), "DalvoReceive");
    // The receiver's node belongs to the persistent scene and not to a scene of the game.
    EXPECT_EQ(r.node()->scene(), &engine::Engine::Instance().persistentScene());
    r.Login();
    r.onLogout();
    r.switchAccount();
    r.Pay(6, "gem", "Gems", "60");
    r.setPropDeliveredComplete("order-1");
    r.Gift("CODE");
    r.ShowBanner("1");
    r.HideBanner();
    r.ShowSplash();
    // ShowInters and ShowReward ask for availability first. Both flags are true by default, which
    // is why codes 3 and 5 are in the list below.
    r.ShowInters();
    r.ShowReward([] {});
    r.Exit();
    r.getDownloadUrl("1.0.2");
    // The two arguments are joined by an underscore, giving "3_a_b". The second may contain
    // underscores itself, so only the first one in this body separates the parts.
    r.setGameArchive("3", "a_b");
    r.getGameArchive("3");
    r.Openforum();
    r.showBigNative();
    r.hideBigNative();
    r.checkBigNative();
    r.OpenMoreGame();
    r.UmCustomEvent("{}");
    r.UmRegisterEvent("{\"e\":1}");
    // Codes and bodies in the order of the calls above. The vectors are compared whole, so an
    // extra, missing or swapped message fails too.
    const std::vector<std::pair<int, std::string>> expected = {
        {1, ""},      {23, ""},       {22, ""},  {2, PayMessage(6, "gem", "Gems", "60")},
        {7, "order-1"}, {6, "CODE"},  {4, "1"},  {14, ""},
        {11, ""},     {3, ""},        {5, ""},   {8, ""},
        {12, "1.0.2"}, {25, "3_a_b"}, {26, "3"}, {13, ""},
        {19, ""},     {16, ""},       {17, ""},  {18, ""},
        {20, "{}"},   {24, "{\"e\":1}"}};
    EXPECT_EQ(bridge->sent, expected);

    // Unavailable ads send nothing.
    bridge->sent.clear();
    bridge->video = bridge->inters = false;
    r.ShowInters();
    r.ShowReward([] {});
    EXPECT_TRUE(bridge->sent.empty());
    EXPECT_EQ(r.requestChannelValue(), 1008);
    EXPECT_TRUE(r.isSupportExit());
    // This flag was false all along, yet showBigNative sent its 19 above: unlike the other two
    // ads, it is not held back by its flag.
    EXPECT_FALSE(r.getBigNativeFlag());

    // Without a bridge: nothing sent, every question answered no.
    r.SetBridge(nullptr);
    r.Login();
    EXPECT_FALSE(r.getVideoFlag());
    // Here -1 stands for no answer, since there is no bridge to ask for a channel number.
    EXPECT_EQ(r.requestChannelValue(), -1);
}

TEST_F(DalvoReceiveTest, TheFacadeRunsOnTheDalvoChannelOverTheNativeSide) {
    VantorSdk& sdk = VantorSdk::Instance();
    EXPECT_TRUE(sdk.IsEnable());
    EXPECT_EQ(sdk.GetSdkType(), SdkType::Dalvo);
    ASSERT_NE(engine::FindNode("DalvoSdkADListener"), nullptr);
    // The bridge was attached to NativeChannel only, so the SDK must have passed it on to the
    // receiver.
    EXPECT_EQ(DalvoReceive::Instance().bridge(), bridge.get());

    // The banner position travels as the body: "0" for the bottom and "1" for the top.
    sdk.ShowBanner(BannerType::Bottom);
    sdk.ShowBanner(BannerType::Top);
    sdk.HideBanner();
    EXPECT_EQ(sdk.GetChannelName(), ChannelName::VIVO);
    EXPECT_TRUE(sdk.HasGameCounsel());
    // Changing the number between two calls turns the answer from yes to no, so the channel is
    // asked for each time and not remembered from the first answer.
    bridge->channel = 1182;
    EXPECT_FALSE(sdk.HasGameCounsel()) << "not on the Huawei foreign store";
    sdk.DotEvent("Panel", "HomePanel", "");
    // Guards the indexed reads below. The event is looked up as the last message, so further
    // messages between the banner calls and the event would not disturb the test.
    ASSERT_GE(bridge->sent.size(), 4u);
    EXPECT_EQ(bridge->sent[0], (std::pair<int, std::string>{4, "0"}));
    EXPECT_EQ(bridge->sent[1], (std::pair<int, std::string>{4, "1"}));
    EXPECT_EQ(bridge->sent[2], (std::pair<int, std::string>{14, ""}));
    EXPECT_EQ(bridge->sent.back().first, 20);
    // Compared as parsed JSON, so the order of the fields does not matter here. The event's second
    // argument becomes a key of data with the value 1.
    EXPECT_EQ(nlohmann::json::parse(bridge->sent.back().second),
              nlohmann::json::parse(R"({"eventName":"Panel","data":{"HomePanel":1}})"));
}

// Subscriber is a plain function and cannot capture the test's vector, so it reaches it through
// this pointer, which has to be set before the event fires.
std::vector<std::string>* g_seen = nullptr;
void Subscriber() { g_seen->push_back("subscriber"); }

TEST_F(DalvoReceiveTest, RewardedVideoResultsAndLoginResultsReachTheirCallbacks) {
    VantorSdk& sdk = VantorSdk::Instance();
    std::vector<std::string> seen;
    g_seen = &seen;
    VantorSdk::OnVideoRewardSuccessEvent.Add(&Subscriber);

    sdk.ShowVideo("视频复活", [&] { seen.push_back("success"); }, [&] { seen.push_back("fail"); });
    EXPECT_EQ(bridge->sent.back(), (std::pair<int, std::string>{5, ""}));
    // Type 7 carries the video result: "1" is a success and "0" a failure. On success the caller's
    // own callback runs before the event's subscribers.
    bridge->inbox.push_back(R"({"type":"7","msg":"1"})");
    Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"success", "subscriber"}));

    seen.clear();
    sdk.ShowVideo("增加钻石", [&] { seen.push_back("success"); }, [&] { seen.push_back("fail"); });
    bridge->inbox.push_back(R"({"type":7,"msg":"0"})");
    Step();
    // The subscriber is still registered but adds nothing, so a failed video does not fire the
    // success event.
    EXPECT_EQ(seen, std::vector<std::string>{"fail"});

    // No video available: no message, no callback.
    seen.clear();
    bridge->sent.clear();
    bridge->video = false;
    sdk.ShowVideo("增加钻石", [&] { seen.push_back("success"); });
    Step();
    EXPECT_TRUE(bridge->sent.empty());
    EXPECT_TRUE(seen.empty());
    g_seen = nullptr;

    // Login.
    int ok = 0, failed = 0;
    sdk.Login([&] { ++ok; }, [&] { ++failed; });
    EXPECT_EQ(bridge->sent.back(), (std::pair<int, std::string>{1, ""}));
    bridge->inbox.push_back(R"({"type":2,"msg":"player"})");
    Step();
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(DalvoReceive::Instance().isLogin);
    // A failed login runs the failure callback, clears isLogin and sends code 23 back to the
    // activity.
    bridge->inbox.push_back(R"({"type":"3","msg":""})");
    Step();
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(DalvoReceive::Instance().isLogin);
    EXPECT_EQ(bridge->sent.back(), (std::pair<int, std::string>{23, ""})) << "onLogout sent back";
    for (const char* t : {R"({"type":9,"msg":""})", R"({"type":10,"msg":""})"}) {
        // Set by hand before each message, since otherwise the flag would already be false and the
        // check would prove nothing.
        DalvoReceive::Instance().isLogin = true;
        bridge->inbox.push_back(t);
        Step();
        EXPECT_FALSE(DalvoReceive::Instance().isLogin) << t;
    }
    // One failure from type 3 and one each from types 9 and 10, so the login callbacks stay
    // registered after their first use.
    EXPECT_EQ(failed, 3);
}

// Listener slots the game leaves empty drop their messages; the ones a test fills get them.
class Recorder final : public PayListener, public GiftListener, public DALVOCallBack {
public:
    std::vector<std::string> got;
    void PayResult(std::int32_t code, const std::string& p, const std::string& o) override {
        got.push_back("pay " + std::to_string(code) + " " + p + " " + o);
    }
    void onRedeemResult(std::int32_t n, const std::string& t, const std::string& m) override {
        got.push_back("gift " + std::to_string(n) + " " + t + " " + m);
    }
    // Fills two slots at once, game data and game archive; the type in the text, 8 or 11, shows
    // which message arrived.
    void onCallBack(std::int32_t type, const std::string& msg) override {
        got.push_back("callback " + std::to_string(type) + " " + msg);
    }
};

TEST_F(DalvoReceiveTest, MalformedMessagesAreLoggedAndDroppedAndTheGameGoesOn) {
    VantorSdk::Instance().Build();
    Recorder rec;
    DalvoReceive& r = DalvoReceive::Instance();
    // Passed straight to the receiver without the inbox or a Step. The msg is itself JSON written
    // as a string, hence the escaped quotes, and is parsed a second time as a pay body.
    r.recieveMessageFromAndroid(R"({"type":5,"msg":"{\"payResult\":1,\"productId\":\"p\",\"orderId\":\"o\"}"})");
    EXPECT_TRUE(rec.got.empty()) << "no pay listener in this game";
    r.initPayListener(&rec);
    r.initGiftListener(&rec);
    r.initQueryGameDataListener(&rec);
    r.initGetGameArchiveListener(&rec);

    test::LogCapture log;
    // Each text fails at a different point: no JSON at all, a type that is not an integer, a pay
    // body without a usable number, a gift body that is an array, an unknown type, a type that
    // reaches none of the four listeners, and a text over the size limit.
    for (const std::string& bad : {std::string("garbage"), std::string(R"({"type":"7.0","msg":"1"})"),
                                   std::string(R"({"type":5,"msg":"{\"payResult\":\"lots\"}"})"),
                                   std::string(R"({"type":6,"msg":"[]"})"), std::string(R"({"type":99,"msg":""})"),
                                   std::string(R"({"type":4,"msg":""})"), std::string(200000, '{')})
        bridge->inbox.push_back(bad);
    // Four good messages wait behind the bad ones in the same inbox, so a bad text that stopped
    // the loop would lose them.
    bridge->inbox.push_back(R"({"type":"5","msg":"{\"payResult\":\"2\",\"productId\":\"p\",\"orderId\":\"o\"}"})");
    bridge->inbox.push_back(R"({"type":6,"msg":"{\"propNumber\":3,\"propType\":\"d\",\"msg\":\"ok\"}"})");
    bridge->inbox.push_back(R"({"type":8,"msg":"res"})");
    bridge->inbox.push_back(R"({"type":11,"msg":"archive"})");
    Step();
    // An exact comparison: the good messages arrive in order and none of the bad ones reaches a
    // listener.
    EXPECT_EQ(rec.got, (std::vector<std::string>{"pay 2 p o", "gift 3 d ok", "callback 8 res", "callback 11 archive"}));
    const std::string text = log.text();
    EXPECT_NE(text.find("not a JSON object"), std::string::npos) << text;
    EXPECT_NE(text.find("\"type\" (7.0) is not a decimal integer"), std::string::npos) << text;
    EXPECT_NE(text.find("a pay result was dropped"), std::string::npos) << text;
    EXPECT_NE(text.find("a gift result was dropped"), std::string::npos) << text;
    EXPECT_NE(text.find("over the limit"), std::string::npos) << text;
    EXPECT_NE(text.find("unknown type 99"), std::string::npos) << text;
    EXPECT_LT(text.size(), 20000u) << "a huge text is not copied into the log";
    // The receiver holds plain pointers to rec, a local of this test, so all four slots are
    // emptied before it is destroyed.
    r.initPayListener(nullptr);
    r.initGiftListener(nullptr);
    r.initQueryGameDataListener(nullptr);
    r.initGetGameArchiveListener(nullptr);
}

TEST_F(DalvoReceiveTest, ANativeSideThatGoesAwayLeavesTheGameWithoutAChannel) {
    VantorSdk& sdk = VantorSdk::Instance();
    ASSERT_TRUE(sdk.IsEnable());
    std::vector<std::string> seen;
    sdk.ShowVideo("视频复活", [&] { seen.push_back("success"); }, [&] { seen.push_back("fail"); });
    // The bridge object still exists and only reports that it is gone; the next Step notices it
    // and takes the channel down.
    bridge->alive = false;
    Step();
    EXPECT_FALSE(sdk.IsEnable());
    EXPECT_EQ(sdk.GetSdkType(), SdkType::None);
    // The comparison is exact, so the waiting video gets one failure and no success along with it.
    EXPECT_EQ(seen, std::vector<std::string>{"fail"}) << "the video under way failed";
    EXPECT_EQ(engine::FindNode("DalvoSdkADListener"), nullptr);
    // From here on as without a native side: a video succeeds at once, nothing goes to the old one.
    bridge->sent.clear();
    sdk.ShowVideo("增加钻石", [&] { seen.push_back("success"); });
    EXPECT_EQ(seen.back(), "success");
    EXPECT_TRUE(bridge->sent.empty());
}

TEST_F(DalvoReceiveTest, TheBackKeyOpensTheNativeExitDialogOnlyWhenTheNativeSideOwnsOne) {
    VantorSdk::Instance().Build();
    Step();  // the exit checker starts
    auto& back = engine::input::BackKey::Instance();
    ASSERT_TRUE(back.Press()) << "taken for the native side's exit dialog";
    Step();
    // Code 8 asks the activity for its exit dialog. Press only returns that the key was taken; the
    // message is looked for after a Step.
    EXPECT_EQ(bridge->sent.back(), (std::pair<int, std::string>{8, ""}));
    // A screen listening for the back key still gets it first.
    bool screen = false;
    // The callback refers to a local, so its id is kept and the listener removed at the end of the
    // test.
    const int id = back.Add([&] { screen = true; });
    bridge->sent.clear();
    back.Press();
    Step();
    EXPECT_TRUE(screen);
    // The key went to the screen alone, so no exit message follows even after a Step.
    EXPECT_TRUE(bridge->sent.empty());
    back.Remove(id);
}

TEST_F(DalvoReceiveTest, WithoutANativeExitDialogTheBackKeyIsLeftAlone) {
    // Cleared before Build and the first Step, so the exit checker already finds no native dialog
    // when it starts.
    bridge->exitFlag = false;
    VantorSdk::Instance().Build();
    Step();
    EXPECT_FALSE(engine::input::BackKey::Instance().Press()) << "no listener: a run opens its settings";
}

}  // namespace
}  // namespace lumo
