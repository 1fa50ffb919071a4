/*
 * Checks two start-up duties: giving a new player an identifier, and having the interface ready so
 * that an advertisement without a video can tell the player so. The fixture builds the canvas
 * layers, the interface templates and a fake native channel before it adds AppLaunch, which needs
 * them in place. A request through AdManager then ends as a tip under the Top layer, or as a log
 * line once the panel manager has gone.
 */
#include "screens/app_launch.h"

#include <chrono>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "framework/core/language_manager.h"

#include "../platform/platform_fixture.h"
#include "engine/assets/asset_catalog.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "panels/fab_manager.h"
#include "panels/panel_manager.h"
#include "progress/user_data.h"
#include "shared/name_tables.h"
#include "test_helpers.h"

namespace lumo {
namespace {

TEST(AppLaunchTest, ANewInstallationGetsSecondsAndARandomNumberAndAnOldOneKeepsItsIdentifier) {
    UserData fresh;
    // Read before the identifier is made, so it is a lower bound for the seconds in it. The upper
    // bound allows five more for a slow machine.
    const auto before =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    ASSERT_TRUE(AppLaunch::GiveUserId(fresh));
    std::smatch m;
    // regex_match has to cover the whole string, so text before or after the two numbers fails as
    // well. The groups give the seconds and the random number.
    ASSERT_TRUE(std::regex_match(fresh.userId, m, std::regex(R"((\d+)_(\d+))"))) << fresh.userId;
    EXPECT_GE(std::stoll(m[1]), before);
    EXPECT_LE(std::stoll(m[1]), before + 5);
    EXPECT_LT(std::stoi(m[2]), 99999);

    UserData known;
    // An identifier that is already there must be left alone, and the false result says that
    // nothing was given.
    known.userId = "1700000000_42";
    EXPECT_FALSE(AppLaunch::GiveUserId(known));
    EXPECT_EQ(known.userId, "1700000000_42");
}

// The first scene as start-up meets it: the interface canvas with its layers, the shipped
// interface templates, and a native channel that has no video to show.
class LaunchedGameTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
        auto load = FabManager::Instance().LoadFabFolderByLabel(std::string(FolderLabel::UIFab));
        // The wait is limited to ten steps, and the assertion after it ends set-up if the
        // templates did not load.
        for (int i = 0; i < 10 && !load.done(); ++i) Step();
        ASSERT_TRUE(load.Get());
        engine::Node* canvas = engine::Node::Create("PanelCanvas");
        for (const char* layer : {"BottomLower", "Bottom", "MiddleLower", "Middle", "TopLower", "Top"})
            engine::Node::Create(layer, canvas)->AddComponent<engine::ui::RectTransform>();
        channel = std::make_shared<test::FakeChannel>();
        // Set before the channel is handed over, so no request can find a video.
        channel->video = false;
        VantorSdk::Instance().SetChannel(channel);
        // Added last, when the canvas, the templates and the channel already exist.
        engine::Node::Create("AppLaunch")->AddComponent<AppLaunch>();
        top = canvas->Find("Top");
    }

    std::shared_ptr<test::FakeChannel> channel;
    engine::Node* top = nullptr;
};

TEST_F(LaunchedGameTest, ARewardedVideoWithNoVideoShowsTheTipOnTheTopLayer) {
    ASSERT_TRUE(PanelManager::Instance().IsInitialized());
    // The layer must be empty at the start, because the tip is later taken as child 0.
    ASSERT_EQ(top->childCount(), 0u);
    test::LogCapture log;
    // Counts calls of the reward callback. It must stay 0 throughout, since no video was watched.
    int rewards = 0;
    AdManager::Instance().ShowVideo("增加钻石", [&] { ++rewards; });
    ASSERT_EQ(top->childCount(), 1u) << log.text();
    engine::Node* tip = top->child(0);
    EXPECT_EQ(tip->name(), "Tips");
    EXPECT_EQ(tip->Find("text")->GetComponent<engine::ui::Text>()->text,
              framework::LanguageManager::Instance().GetValue(AdManager::kNoVideoTipKey))
        << "the tip's own text, in the player's language";
    EXPECT_NE(log.text().find("tip: "), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("AdManager: no video"), std::string::npos) << "shown, not only logged";

    // 75 steps of 0.02 s. The tip removes itself in that time, without the test closing it.
    Step(75);  // 1.5 s
    EXPECT_EQ(top->childCount(), 0u) << "the tip floats away";
    EXPECT_EQ(rewards, 0);

    // A tip asked for once the interface has gone is logged, never thrown into the game.
    engine::Services::Instance().End<PanelManager>();
    // A second capture, begun after the manager has ended, so the line looked for below belongs to
    // the second request.
    test::LogCapture later;
    EXPECT_NO_THROW(AdManager::Instance().ShowVideo("增加钻石", [&] { ++rewards; }));
    EXPECT_NE(later.text().find("tip not shown"), std::string::npos) << later.text();
    EXPECT_EQ(rewards, 0);
}

}  // namespace
}  // namespace lumo
