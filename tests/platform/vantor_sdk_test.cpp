/*
 * Tests the VantorSdk facade without a channel, with a FakeChannel plugged in, and with the SDK
 * switched off. Without a channel a video and a login succeed, while interstitials, banners and
 * native ads end in a log line. With one, ShowVideo is passed on and its callbacks wait for the
 * reported outcome. The facade is reached through Instance(), so the tests rely on PlatformTest
 * for a clean start.
 */
#include "platform/vantor_sdk.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform_fixture.h"
#include "test_helpers.h"

namespace lumo {
namespace {

class VantorSdkTest : public test::PlatformTest {};

// RecordSubscriber is a plain function and can capture nothing, so it reaches the running test's
// list through this pointer, which is null outside that test.
std::vector<std::string>* g_order = nullptr;
void RecordSubscriber() { g_order->push_back("subscriber"); }

TEST_F(VantorSdkTest, LivesOnItsOwnNodeAcrossSceneLoads) {
    VantorSdk& sdk = VantorSdk::Instance();
    EXPECT_EQ(sdk.node()->name(), "VantorSdk");
    EXPECT_EQ(sdk.node()->scene(), &engine::Engine::Instance().persistentScene());
}

TEST_F(VantorSdkTest, WithoutAChannelOnlyRewardedVideosAndLoginAreOffered) {
    VantorSdk& sdk = VantorSdk::Instance();
    EXPECT_FALSE(sdk.IsEnable());
    EXPECT_EQ(sdk.GetSdkType(), SdkType::None);
    EXPECT_TRUE(sdk.HasVideo());
    EXPECT_FALSE(sdk.HasInters());
    EXPECT_FALSE(sdk.HasBigNative());
    EXPECT_FALSE(sdk.HasExit());
    EXPECT_FALSE(sdk.HasGameCounsel());
    EXPECT_EQ(sdk.GetChannelName(), ChannelName::UNKNOWN);

    int logins = 0, fails = 0;
    sdk.Login([&] { ++logins; }, [&] { ++fails; });
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(fails, 0);

    test::LogCapture log;
    sdk.ShowInters("结算页面");
    sdk.ShowBanner(BannerType::Bottom);
    sdk.ShowBigNative();
    sdk.HideBanner();
    sdk.HideBigNative();
    sdk.Exit();
    for (const char* said : {"no interstitial", "no banner", "no native ad"})
        EXPECT_NE(log.text().find(said), std::string::npos) << said << "\n" << log.text();
}

TEST_F(VantorSdkTest, AVideoWithoutAChannelSucceedsOnceThenTellsTheSubscribers) {
    std::vector<std::string> order;
    g_order = &order;
    VantorSdk::OnVideoRewardSuccessEvent.Add(&RecordSubscriber);
    VantorSdk::Instance().ShowVideo("增加钻石", [&] { order.push_back("success"); }, [&] { order.push_back("fail"); });
    Step(3);
    // The caller's own callback runs before the event, and the exact list also shows that each ran
    // once.
    EXPECT_EQ(order, (std::vector<std::string>{"success", "subscriber"}));
    g_order = nullptr;
}

TEST_F(VantorSdkTest, AChannelDeliversEachVideoOutcomeToOneCallbackOnce) {
    struct Case {
        std::vector<bool> outcomes;  // as the native side reports them
        int successes, fails;
    };
    const Case cases[] = {
        {{true}, 1, 0},
        {{false}, 0, 1},
        {{true, true}, 1, 0},  // a repeated report grants nothing twice
        {{false, true}, 0, 1},
    };
    for (const Case& c : cases) {
        auto channel = std::make_shared<test::FakeChannel>();
        VantorSdk& sdk = VantorSdk::Instance();
        sdk.SetChannel(channel);
        ASSERT_TRUE(sdk.IsEnable());
        int successes = 0, fails = 0;
        sdk.ShowVideo("视频复活", [&] { ++successes; }, [&] { ++fails; });
        EXPECT_EQ(channel->calls, std::vector<std::string>{"ShowVideo"});
        EXPECT_EQ(successes + fails, 0) << "nothing runs before the native side answers";
        // videoResult was filled through InitializeSdk; calling it while empty would throw
        // std::bad_function_call. A row's second outcome arrives after the request is settled and
        // must change neither count.
        for (bool outcome : c.outcomes) channel->videoResult(outcome);
        EXPECT_EQ(successes, c.successes);
        EXPECT_EQ(fails, c.fails);
    }
}

TEST_F(VantorSdkTest, ASwitchedOffSdkIgnoresAPluggedInChannel) {
    auto channel = std::make_shared<test::FakeChannel>();
    // Set to false so that the answers differ: HasVideo can be true below only if this flag was
    // not followed.
    channel->video = false;
    VantorSdk& sdk = VantorSdk::Instance();
    sdk.SetChannel(channel);
    AppConfig::SDK_ON = false;
    bool hasVideo = sdk.HasVideo();
    int successes = 0;
    sdk.ShowVideo("增加钻石", [&] { ++successes; });
    // SDK_ON is static and would stay off for later tests, so it is restored before the checks.
    AppConfig::SDK_ON = true;
    EXPECT_TRUE(hasVideo);
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(channel->calls.empty());
}

}  // namespace
}  // namespace lumo
