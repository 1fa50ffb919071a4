/*
 * Checks when AdManager shows an ad, rewards at once or refuses, with and without a native channel
 * and for whitelisted players. LoadWhitelist builds the design tables, Launched runs Init on the
 * shared AdManager, and Plug installs a FakeChannel that writes down its calls as text. The order
 * of these steps decides the outcome: a channel plugged before Init records the login, one plugged
 * after it starts with an empty list.
 */
#include "platform/ad_manager.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform_fixture.h"
#include "test_helpers.h"

namespace lumo {
namespace {

using nlohmann::json;

class AdManagerTest : public test::PlatformTest {
protected:
    // The design tables with one whitelisted player.
    static void LoadWhitelist(const std::string& userId) {
        // The other three tables are present but empty. In IdList both key maps lead to 0, the
        // position of the only row in Data.
        json empty = {{"Data", json::array()}, {"IntKeys", json::object()}, {"StringKeys", json::object()}};
        json doc = {{"MusicConfig", empty}, {"role", empty}, {"skin", empty},
                    {"IdList",
                     {{"Data", {{{"id", 1}, {"userId", userId}}}},
                      {"IntKeys", {{"id", {{"1", 0}}}}},
                      {"StringKeys", {{"userId", {{userId, 0}}}}}}}};
        AllTables::Build(doc.dump())->Initialize();
    }
    static AdManager& Launched(const std::string& playerId) {
        AdManager& ads = AdManager::Instance();
        ads.Init(playerId);
        return ads;
    }
    // The test keeps its own pointer to the channel, to read the calls and to switch its flags
    // while the SDK uses it.
    std::shared_ptr<test::FakeChannel> Plug() {
        auto channel = std::make_shared<test::FakeChannel>();
        VantorSdk::Instance().SetChannel(channel);
        return channel;
    }
};

TEST_F(AdManagerTest, ARewardedVideoWithoutAChannelRewardsOnceAndIsReported) {
    LoadWhitelist("someone-else");
    AdManager& ads = Launched("player-1");
    EXPECT_FALSE(ads.RemoveAd);
    EXPECT_TRUE(ads.GetVideoFlag());
    int rewards = 0;
    ads.ShowVideo("增加钻石", [&] { ++rewards; });
    // The count is read after two steps, so a reward given twice in that time would show as 2.
    Step(2);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(Reports(), std::vector<json>{json::parse(R"({"eventName":"RewardAd","data":{"scene":"增加钻石"}})")});

    EXPECT_FALSE(ads.GetIntersFlag());
    EXPECT_FALSE(ads.GetBigNativeFlag());
    test::LogCapture log;
    ads.ShowInters("结算页面");
    EXPECT_NE(log.text().find("暂无插屏广告"), std::string::npos) << log.text();
    EXPECT_EQ(Reports().back(), json::parse(R"({"eventName":"IntersAd","data":{"scene":"结算页面"}})"));
}

TEST_F(AdManagerTest, AWhitelistedPlayerGetsRewardsWithoutAdsOrReports) {
    LoadWhitelist("player-7");
    AdManager& ads = Launched("player-7");
    EXPECT_TRUE(ads.RemoveAd);
    auto channel = Plug();
    int rewards = 0;
    ads.ShowVideo("视频复活", [&] { ++rewards; });
    ads.ShowInters("结算页面");
    ads.ShowBanner();
    ads.ShowBigNative();
    // No Step has run, so the reward was given inside ShowVideo itself.
    EXPECT_EQ(rewards, 1);
    // The streamed text is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(channel->calls.empty()) << channel->calls.front();
    ads.HideBanner();  // hiding still reaches the channel
    EXPECT_EQ(channel->calls, std::vector<std::string>{"HideBanner"});
}

TEST_F(AdManagerTest, AnEmptyPlayerIdMatchesNoBlankWhitelistRow) {
    LoadWhitelist("");
    EXPECT_FALSE(Launched("").RemoveAd);
}

TEST_F(AdManagerTest, LaunchLogsInOnce) {
    auto channel = Plug();
    Launched("player-1");
    EXPECT_EQ(channel->calls, std::vector<std::string>{"Login"});
}

TEST_F(AdManagerTest, OverAChannelAdsFollowItsFlags) {
    AdManager& ads = Launched("player-1");
    auto channel = Plug();

    // Banner and big native ad exclude each other: showing one first hides the other, which gives
    // four calls for two requests.
    ads.ShowBanner();
    ads.ShowBigNative();
    EXPECT_EQ(channel->calls,
              (std::vector<std::string>{"HideBigNative", "ShowBanner 0", "HideBanner", "ShowBigNative"}));

    channel->calls.clear();
    // The scene is reported even while no interstitial is available, hence two reports but one
    // ShowInters.
    channel->inters = false;
    ads.ShowInters("结算页面");
    channel->inters = true;
    ads.ShowInters("结算页面");
    EXPECT_EQ(channel->calls, (std::vector<std::string>{"Report IntersAd", "Report IntersAd", "ShowInters"}));

    // No video: the tip instead, and the reward never runs.
    channel->calls.clear();
    channel->video = false;
    std::vector<std::string> tips;
    AdManager::ShowTip = [&](const std::string& tip) { tips.push_back(tip); };
    int rewards = 0;
    ads.ShowVideo("增加钻石", [&] { ++rewards; });
    EXPECT_EQ(channel->calls, std::vector<std::string>{"Report RewardAd"});
    EXPECT_EQ(tips.size(), 1u);
    EXPECT_EQ(rewards, 0);

    channel->video = true;
    ads.ShowVideo("增加钻石", [&] { ++rewards; });
    EXPECT_EQ(rewards, 0) << "the reward waits for the native side";
    // Plays the native side's answer; the callback given to ShowVideo runs here and not earlier.
    channel->videoResult(true);
    EXPECT_EQ(rewards, 1);
}

}  // namespace
}  // namespace lumo
