// The front door of the game, played headless as a player meets it: the start-up screen, the first
// launch's run, the home scene with its stage and tabs, and the way home from a run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/bots/bot.h"
#include "app/simulation.h"
#include "engine/random/random.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "music/audio_manager.h"
#include "music/download_manager.h"
#include "music/music_manager.h"
#include "panels/panel_manager.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
#include "progress/music_bar.h"
#include "run/game_controller.h"
#include "screens/home_bottom.h"
#include "screens/home_panel.h"
#include "screens/home_player.h"
#include "screens/home_ui_manager.h"
#include "screens/music_panel.h"
#include "screens/music_scroll_view.h"
#include "screens/load_panel.h"
#include "screens/top_panel.h"
#include "shared/global_manager.h"
#include "shared/name_tables.h"
#include "test_support.h"

namespace lumo::app {
namespace {

namespace fs = std::filesystem;

constexpr int kFrameLimit = 20000;  // a load that takes longer has hung
// Barriers, ramps and lanes are drawn: unseeded, the process's time seed gave each run its own
// road, and a few of those (demo02 with seed 127, say) have the perfect bot hit a barrier.
constexpr std::uint64_t kSeed = 7;

// Each test gets its own data folder and at most one live Simulation, which the helpers drive
// frame by frame through sim_. Start or StartLater must come first, because TickUntil, TickSeconds
// and Click use sim_ without checking it.
class FrontDoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeding again before each test gives it the same draws whether it runs alone or after
        // others. The folder is set before any Simulation exists, so the first launch in a test
        // finds an empty profile.
        engine::Random::Seed(kSeed);
        engine::DataFolder::SetOverride(data_.path());
        engine::PlayerPrefs::Close();
    }
    void TearDown() override {
        // The simulation goes first, while the override still points at the test's folder, so
        // nothing it does on the way out can reach another one. The folder itself is removed
        // later, with the fixture's members.
        sim_.reset();
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }

    Simulation& Start() {
        // The new Simulation is built before the assignment lets go of the old one, so a test that
        // launches twice must reset sim_ in between or two would be alive at once.
        sim_ = std::make_unique<Simulation>(Simulation::Options{});
        return *sim_;
    }
    // A later launch: the first launch's run has been played already.
    Simulation& StartLater() {
        // The choice between a run and home is made in the frames ticked later, so it is early
        // enough to clear the flag once the Simulation exists, as long as no frame has run.
        Simulation& sim = Start();
        DataManager::Instance().UserData.firstGame = false;
        DataManager::Instance().SaveUserData();
        return sim;
    }
    // Frames until `done`, letting the fetches (real time) run between them.
    bool TickUntil(const std::function<bool()>& done) {
        // The condition is asked before each frame, so one that already holds costs no Tick, and
        // once more after the last frame. Some callers also record what they see in it, so it
        // should stay at one call a frame.
        for (int i = 0; i < kFrameLimit; ++i) {
            if (done()) return true;
            sim_->Tick();
            if (i % 8 == 0) std::this_thread::yield();
        }
        return done();
    }
    void TickSeconds(double seconds) {
        // Measured in unscaled time, so a changed time scale does not stretch the wait. Whole
        // frames are run, so it can end up to a frame late. There is no frame limit here: the loop
        // relies on Tick moving the clock.
        const double start = engine::Time::unscaledTime();
        while (engine::Time::unscaledTime() - start < seconds) sim_->Tick();
    }
    // Gives null until the home manager exists and has made its panel, so conditions can call it
    // from the first frame. After WaitForHomeTab has succeeded the tests use the result unchecked.
    static HomePanel* Home() {
        if (!HomeUIManager::HasInstance()) return nullptr;
        engine::Node* n = HomeUIManager::Instance().HomePanel.get();
        return n ? n->GetComponent<HomePanel>() : nullptr;
    }
    // The home tab up, with the song check done and a song playing.
    bool WaitForHomeTab() {
        // All the conditions must hold in the same frame. The panel has to be active in the
        // hierarchy and not merely made, because it stays in existence, hidden, while the song tab
        // is open.
        return TickUntil([] {
            HomePanel* home = Home();
            return home && home->node()->activeInHierarchy() && !home->_currentMusicId.empty() &&
                   GlobalManager::Instance().MusicIsPlaying;
        });
    }
    // The path starts below the panel's own node, as in "Bottom/homeBtn" under HomeBottom. A panel
    // that is not open gives null, and several tests use the result directly, so the panel must be
    // up by then.
    static engine::Node* Find(std::string_view panel, const char* path) {
        engine::Node* n = PanelManager::Instance().GetPanel(panel);
        return n ? n->Find(path) : nullptr;
    }
    void Click(std::string_view panel, const char* path) { sim_->Click(Find(panel, path)); }
    static std::string SceneName() { return engine::Engine::Instance().scene().name(); }

    // Declared before sim_ and therefore destroyed after it, so the folder outlives the simulation
    // that writes to it.
    storage_test::TempFolder data_;
    std::unique_ptr<Simulation> sim_;
};

TEST_F(FrontDoorTest, TheFirstLaunchRunsTheFirstRecommendedSongAndTheNextLaunchGoesHome) {
    Simulation& sim = Start();
    ASSERT_TRUE(DataManager::Instance().UserData.firstGame) << "a fresh profile";
    std::vector<std::string> shown;
    ASSERT_TRUE(TickUntil([&] {
        // A text is kept only when it differs from the one before, so frames showing 0%, 0%, 40%,
        // 100% leave three entries. The panel is asked for anew each frame because it goes away
        // during the load.
        if (LoadPanel* panel = sim.loadPanel())
            if (shown.empty() || shown.back() != panel->shownText()) shown.push_back(panel->shownText());
        return GameController::HasInstance() && GameController::Instance().allowTouch();
    }));
    // Three entries mean that at least one value was shown between the empty and the full bar.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), "0%");
    EXPECT_EQ(shown.back(), "100%") << "the bar is full before the game goes on";
    // The number is read up to the percent sign, so 40% and 100% compare as 40 and 100. Compared
    // as text, "100%" would come before "40%".
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_LE(std::stoi(shown[i - 1]), std::stoi(shown[i])) << "the bar never goes back";
    EXPECT_EQ(SceneName(), "Game") << "straight into a run, not home";
    EXPECT_EQ(GlobalManager::Instance().GameMusicId, "demo01") << "the first never-played unlocked song";
    EXPECT_EQ(sim.Panel(PanelName::LoadPanel), nullptr) << "cleared with the screens as the game scene came";
    // Ending the service makes the next Instance() a new manager. A fresh profile has firstGame
    // true, so false here must have come from the saved data and not from memory.
    engine::Services::Instance().End<DataManager>();
    EXPECT_FALSE(DataManager::Instance().UserData.firstGame) << "cleared and saved";
    std::ifstream analytics(data_.path() / "analytics.jsonl");
    const std::string reports{std::istreambuf_iterator<char>(analytics), std::istreambuf_iterator<char>()};
    EXPECT_NE(reports.find("firstframe"), std::string::npos);
    EXPECT_NE(reports.find("load_time"), std::string::npos);
    sim_.reset();
    engine::PlayerPrefs::Close();

    // Start and not StartLater: the flag has to come from what the first launch saved in the same
    // folder, or the test would prove nothing about the saving.
    Simulation& later = Start();
    ASSERT_TRUE(TickUntil([&] { return later.homeInteractiveSeconds().has_value(); }));
    EXPECT_EQ(SceneName(), "Home");
    EXPECT_FALSE(GameController::HasInstance()) << "no run on a later launch";
    EXPECT_EQ(later.loadPanel(), nullptr) << "the start-up screen goes once home is in place";
    EXPECT_GT(*later.homeInteractiveSeconds(), 0.0);
}

TEST_F(FrontDoorTest, TheHomeTabOpensATenthOfASecondAfterTheTabBar) {
    StartLater();
    double barAt = -1.0;
    ASSERT_TRUE(TickUntil([&] {
        // The negative value marks that the bar has not been seen, so only its first frame is
        // recorded. The bar is looked for before the home panel in each frame, so barAt is set
        // even if both turn up together.
        if (barAt < 0.0 && PanelManager::Instance().GetPanel(PanelName::HomeBottom)) barAt = engine::Time::time();
        return Home() != nullptr;
    }));
    const double after = engine::Time::time() - barAt;
    EXPECT_GE(after, HomeBottom::kFirstTabDelay - 1e-6);
    // Time moves in whole frames, so the tab may open a little after the delay is over. The half
    // frame is slack for rounding: two frames late still passes, three does not.
    EXPECT_LE(after, HomeBottom::kFirstTabDelay + 2.5 * Simulation::kFrameSeconds);
    auto* bottom = PanelManager::Instance().GetPanel(PanelName::HomeBottom)->GetComponent<HomeBottom>();
    EXPECT_EQ(bottom->selected(), HomeBottom::kHomeTab);
    engine::Node* homeBtn = Find(PanelName::HomeBottom, "Bottom/homeBtn");
    // A selected button shows its bg and hides logo_huiImg. The skin button stands for the
    // unselected ones, with logo_huiImg on and its text off.
    EXPECT_TRUE(homeBtn->Find("bg")->activeSelf());
    EXPECT_FALSE(homeBtn->Find("logo_huiImg")->activeSelf());
    EXPECT_TRUE(Find(PanelName::HomeBottom, "Bottom/skinBtn/logo_huiImg")->activeSelf());
    EXPECT_FALSE(Find(PanelName::HomeBottom, "Bottom/skinBtn/text")->activeSelf());
}

// The stage draws into its texture, which the background shows; the runner of the profile's role
// and skin stands at its place; the top bar with the counter came from the first scene.
TEST_F(FrontDoorTest, TheStageCameraDrawsIntoTheTextureTheBackgroundShows) {
    StartLater();
    ASSERT_TRUE(WaitForHomeTab());
    // The camera is moved to its place over kCameraSeconds, so the position is checked only once
    // that time and a little more have gone by.
    TickSeconds(HomePanel::kCameraSeconds + 0.1);
    HomeUIManager& home = HomeUIManager::Instance();
    ASSERT_TRUE(home._3DRenderTexture);
    const engine::RenderTexture& texture = *home._3DRenderTexture;
    EXPECT_EQ(texture.width(), 2000);
    EXPECT_EQ(texture.height(), 2000);
    EXPECT_EQ(texture.depth(), 16);
    EXPECT_EQ(texture.antiAliasing(), 1);
    auto* camera = home._3DCamera->GetComponent<engine::Camera>();
    EXPECT_EQ(camera->targetTexture, home._3DRenderTexture);
    EXPECT_FALSE(camera->isMain) << "the stage is not the screen's view";
    const glm::vec3 at = home._3DCamera->localPosition();
    EXPECT_NEAR(glm::distance(at, HomePanel::kCameraPosition), 0.0f, 1e-3f) << "moved to the home tab's place";
    auto* picture = Find(PanelName::HomeBackground, "3DTexture")->GetComponent<engine::ui::RawImage>();
    // The link between stage and background is one shared texture: the camera's target and the
    // picture must hold the same one, since a picture with a texture of its own would not show
    // what the camera draws.
    EXPECT_EQ(picture->texture, texture.texture());

    HomePlayer* player = home._homePlayer.get();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->model);
    EXPECT_EQ(player->modelNum, DataManager::Instance().UserData.roleNum);
    EXPECT_EQ(player->model->localPosition(), HomePlayer::kModelPosition);
    engine::Node* body = player->model->Find("PlayerX/PlayerY/Model/group2/body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetComponent<engine::SkinnedMeshRenderer>()->material().name(), "Nova_Body_Classic")
        << "role 0, skin 0 of the design tables";

    ASSERT_TRUE(TopPanel::HasInstance());
    EXPECT_TRUE(TopPanel::Instance()._topStatusTransform->activeSelf()) << "shown by the home tab";
    // The global reference and the singleton have to be the same object, or code going through one
    // would switch parts of a bar that the other does not know.
    EXPECT_EQ(GlobalManager::Instance().TopPanel.get(), &TopPanel::Instance());
    EXPECT_TRUE(TopPanel::Instance().CanvasTransform->Find("DiamondManager/diamondBg")->activeInHierarchy())
        << "the counter shows on the home screen";
    EXPECT_TRUE(engine::Engine::Instance().persistentScene().rootCount() > 0);
}

TEST_F(FrontDoorTest, HomeThenSongsThenHomeMakesTheHomePanelOnceAndOpensItTwice) {
    StartLater();
    ASSERT_TRUE(WaitForHomeTab());
    HomeUIManager& home = HomeUIManager::Instance();
    // No frame is ticked between this click and the checks below, so the panel must be opened, and
    // the stage hidden, within the click itself.
    Click(PanelName::HomeBottom, "Bottom/musicBtn");
    engine::Node* songs = PanelManager::Instance().GetPanel(PanelName::MusicPanel);
    ASSERT_NE(songs, nullptr) << "the song tab opens a panel under its name";
    EXPECT_TRUE(songs->activeInHierarchy());
    auto* music = songs->GetComponent<MusicPanel>();
    ASSERT_NE(music, nullptr) << "the song tab's own screen, not a stand-in";
    EXPECT_EQ(music->currentPageNum(), 0);
    ASSERT_NE(music->page(0), nullptr);
    EXPECT_EQ(music->page(0)->musicTable().size(), 6u) << "every bundled song on the first tab";
    // The weak handle can be asked later whether the node still exists. The plain pointers songs
    // and music must not be used once the song tab has been closed.
    engine::Weak<engine::Node> songsAlive(songs);
    EXPECT_FALSE(Home()->node()->activeSelf());
    EXPECT_FALSE(home._3DCamera->activeSelf()) << "the stage is not drawn behind the song tab";
    EXPECT_FALSE(Find(PanelName::HomeBackground, "3DTexture")->activeSelf());

    Click(PanelName::HomeBottom, "Bottom/homeBtn");
    // The home panel is hidden and shown again, not rebuilt: made once at launch, then opened at
    // launch and by this click, which gives 1 and 2.
    EXPECT_EQ(home.madeCount(PanelName::HomePanel), 1);
    EXPECT_EQ(Home()->openCount(), 2);
    EXPECT_TRUE(Home()->node()->activeSelf());
    // One frame is allowed for the song tab's node to be destroyed before the weak handle is
    // checked.
    sim_->Tick();
    EXPECT_FALSE(songsAlive) << "the song tab goes when another tab is chosen";
    EXPECT_EQ(PanelManager::Instance().GetPanel(PanelName::MusicPanel), nullptr);
    EXPECT_TRUE(home._3DCamera->activeSelf());
    EXPECT_TRUE(Find(PanelName::HomeBackground, "3DTexture")->activeSelf());

    Click(PanelName::HomeBottom, "Bottom/skinBtn");
    EXPECT_NE(PanelManager::Instance().GetPanel(PanelName::SkinPanel), nullptr);
    EXPECT_TRUE(home._3DCamera->activeSelf()) << "the stage shows behind the skin tab";
    EXPECT_EQ(home.madeCount(PanelName::MusicPanel), 1);
}

TEST_F(FrontDoorTest, ALockedSongThatPlaysIsNotShownAndTheLastShownOnePlaysInstead) {
    StartLater();
    ASSERT_TRUE(WaitForHomeTab());
    HomePanel& home = *Home();
    const std::string shown = home._currentMusicId;
    const std::string title = home._songNameText->text;
    ASSERT_FALSE(MusicManager::Instance().GetMusicItemById("demo04").musicData->isUnlock) << "a locked song";
    // Only the id is set, and no song is started. SetMusicInform must then leave the shown song
    // alone, and PlayMusic must go back to that song and not carry on with the locked id.
    GlobalManager::Instance().PlayingMusicId = "demo04";
    home.SetMusicInform("demo04");
    EXPECT_EQ(home._currentMusicId, shown) << "locked songs are never shown here";
    home.PlayMusic();
    // Starting the song may take some frames, so the id is waited for. The title was never
    // changed, so it has to match the one noted at the start.
    ASSERT_TRUE(TickUntil([&] { return GlobalManager::Instance().PlayingMusicId == shown; }));
    EXPECT_EQ(home._songNameText->text, title);
    EXPECT_TRUE(home.spinning());
}

TEST_F(FrontDoorTest, PlayWithNothingPlayingStartsSongOneOrElseTheFirstUnlockedSong) {
    Simulation& sim = StartLater();
    ASSERT_TRUE(WaitForHomeTab());
    // PlayTarget is asked with no song playing, so that its answer comes from the catalogue and
    // not from the current song.
    MusicManager::Instance().StopMusic();
    EXPECT_EQ(HomePanel::PlayTarget(), "demo01") << "the bundled catalogue has no song \"1\"";
    const fs::path chart = data_.path() / "1.json";
    fs::copy_file(std::string(LUMO_FIXTURES) + "/charts/valid.json", chart);
    // The chart copied as 1.json comes back with the id "1". From then on PlayTarget prefers it to
    // demo01, although demo01 is still there and unlocked.
    ASSERT_EQ(sim.AddChartSong(chart.string(), std::nullopt), "1");
    EXPECT_EQ(HomePanel::PlayTarget(), "1");
    Click(PanelName::HomePanel, "playBtn");
    EXPECT_EQ(GlobalManager::Instance().GameMusicId, "1");
    EXPECT_NE(sim.Panel(PanelName::GameLoadPanel), nullptr) << "the run's loading screen opens";
    // Waiting until the run takes touches shows that the added chart can be loaded and played, not
    // just chosen.
    ASSERT_TRUE(TickUntil([] { return GameController::HasInstance() && GameController::Instance().allowTouch(); }));
}

TEST_F(FrontDoorTest, TheChangeButtonPlaysTheNextRecommendedSong) {
    StartLater();
    ASSERT_TRUE(WaitForHomeTab());
    // A copy, because the global id changes while the test waits and a reference would follow it.
    const std::string first = GlobalManager::Instance().PlayingMusicId;
    Click(PanelName::HomePanel, "changeBtn");
    ASSERT_TRUE(TickUntil([&] {
        const std::string& now = GlobalManager::Instance().PlayingMusicId;
        // The id is allowed to be empty between two songs, and the panel may catch up later than
        // the global id. Asking for everything in one frame avoids stopping at such a halfway
        // state.
        return !now.empty() && now != first && Home()->_currentMusicId == now;
    }));
    EXPECT_TRUE(MusicManager::Instance().GetMusicItemById(Home()->_currentMusicId).musicData->isUnlock);
}

// Home from a run lands on the home tab with music, and leaves no run, no loading screen and no
// switched-off input behind: from the settings screen of a paused run, and from the results.
class HomeFromTheRunTest : public FrontDoorTest {
protected:
    // A failed ASSERT here returns from this helper only, not from the test that called it, so the
    // tests call it as their last step.
    void ExpectHomeAsNew() {
        ASSERT_TRUE(WaitForHomeTab());
        EXPECT_EQ(SceneName(), "Home");
        EXPECT_FALSE(GameController::HasInstance()) << "no paused run left";
        EXPECT_TRUE(engine::ui::EventSystem::Instance().enabled()) << "touch is on";
        EXPECT_FALSE(GlobalManager::Instance().IsGaming);
        for (std::string_view screen : {PanelName::SettlementPanel, PanelName::GameSettingPanel,
                                        PanelName::GameLoadPanel, PanelName::RevivalPanel})
            EXPECT_EQ(sim_->Panel(screen), nullptr) << screen;
        auto* bottom = PanelManager::Instance().GetPanel(PanelName::HomeBottom)->GetComponent<HomeBottom>();
        EXPECT_EQ(bottom->selected(), HomeBottom::kHomeTab);
        EXPECT_TRUE(AudioManager::Instance().GetMusicPlayFlag()) << "a song plays";
        EXPECT_FALSE(GlobalManager::Instance().PlayingMusicId.empty());
        // And the home tab works: a tab switch and a run from it.
        Click(PanelName::HomeBottom, "Bottom/musicBtn");
        EXPECT_FALSE(Home()->node()->activeSelf());
        Click(PanelName::HomeBottom, "Bottom/homeBtn");
        Click(PanelName::HomePanel, "playBtn");
        // Reaching a second run shows that the first one left nothing behind that keeps a new run
        // from loading or taking touches.
        ASSERT_TRUE(TickUntil([] { return GameController::HasInstance() && GameController::Instance().allowTouch(); }));
    }
};

TEST_F(HomeFromTheRunTest, FromThePausedRunsSettingsScreen) {
    Simulation& sim = StartLater();
    ASSERT_TRUE(WaitForHomeTab());
    Click(PanelName::HomePanel, "playBtn");
    ASSERT_TRUE(TickUntil([&] {
        // The loading screen has to be gone as well as touch allowed, so that the tap that starts
        // the run does not meet a screen lying over it.
        return GameController::HasInstance() && GameController::Instance().allowTouch() && !sim.Panel(PanelName::GameLoadPanel);
    }));
    sim.Tap();
    ASSERT_TRUE(TickUntil([] { return GameController::Instance().GameStartFlag; }));
    TickSeconds(1.0);
    // Back during a run pauses it and opens the settings screen at once, with no frame in between.
    // The run must have started first, which is why GameStartFlag was waited for.
    sim.PressBack();
    ASSERT_NE(sim.Panel(PanelName::GameSettingPanel), nullptr);
    EXPECT_TRUE(GameController::Instance().gamePauseFlag());
    TickSeconds(0.6);  // the window has popped in
    Click(PanelName::GameSettingPanel, "backBord/homeBtn");
    ExpectHomeAsNew();
}

TEST_F(HomeFromTheRunTest, FromTheResultsScreen) {
    Simulation& sim = StartLater();
    ASSERT_TRUE(WaitForHomeTab());
    // The song is loaded directly, without the play button, as only the way back from the results
    // matters here.
    sim.LoadSong("demo02");
    auto bot = MakeBot("perfect");
    // No revive is taken, so the bot has to reach the end in one go. Whether it does depends on
    // the road drawn from kSeed, so another seed can make this test fail before it gets to the
    // results.
    const RunResult result = sim.Play(*bot, ReviveChoice::Never);
    ASSERT_TRUE(result.finished);
    ASSERT_NE(sim.Panel(PanelName::SettlementPanel), nullptr);
    TickSeconds(0.5);
    Click(PanelName::SettlementPanel, "bottomArea/backBtn");
    ExpectHomeAsNew();
}

TEST_F(FrontDoorTest, TheTopBarOutlivesEverySceneLoad) {
    StartLater();
    ASSERT_TRUE(WaitForHomeTab());
    TopPanel* top = &TopPanel::Instance();
    Click(PanelName::HomePanel, "playBtn");
    ASSERT_TRUE(TickUntil([] { return GameController::HasInstance() && GameController::Instance().allowTouch(); }));
    ASSERT_TRUE(TopPanel::HasInstance());
    // Comparing addresses shows that the bar itself lived through the scene load, where a rebuilt
    // one would look the same and still fail. Only parts of it are switched off for the run.
    EXPECT_EQ(&TopPanel::Instance(), top);
    EXPECT_FALSE(top->CanvasTransform->Find("DiamondManager/diamondBg")->activeSelf()) << "hidden for the run";
    EXPECT_FALSE(top->_topStatusTransform->activeSelf()) << "the home screen's status bar would lie over the run";
}

// The record's cover is asked for at the size it is drawn, so it and the song list's covers fit in
// the cover cache together: the list's covers do not push the home cover out to be decoded again.
TEST_F(FrontDoorTest, TheHomeCoverAndAPageOfListCoversStayCachedTogether) {
    StartLater();
    ASSERT_TRUE(WaitForHomeTab());
    engine::ui::RawImage* record = Home()->_cdImg.get();
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(TickUntil([&] { return record->texture != nullptr; }));
    // Holding the cover keeps its memory from being reused, so the pointer comparison at the end
    // cannot match a different picture that happens to get the same address.
    const std::shared_ptr<const engine::Texture> homeCover = record->texture;
    const std::string homeSong = Home()->_currentMusicId;
    const int side = engine::ui::DrawnPixelSide(*record->node());
    EXPECT_GT(side, 0);
    EXPECT_LT(side, 1024) << "the record is smaller than the full cover";
    // The longer side is compared because a cover need not be square: for a drawn side of 300, a
    // picture of 300 by 200 would be right.
    EXPECT_EQ(std::max(homeCover->width(), homeCover->height()), side);

    Click(PanelName::HomeBottom, "Bottom/musicBtn");
    auto* songs = PanelManager::Instance().GetPanel(PanelName::MusicPanel)->GetComponent<MusicPanel>();
    ASSERT_NE(songs->page(0), nullptr);
    const std::vector<MusicBar*> bars = songs->page(0)->bars();
    ASSERT_EQ(bars.size(), 6u) << "every bundled song on one page";
    const auto coverOf = [](MusicBar* bar) {
        return bar->node()->Find("CDImg")->GetComponent<engine::ui::Image>()->texture;
    };
    // The covers arrive over several frames, so the cache is counted only when each bar has its
    // picture.
    ASSERT_TRUE(TickUntil([&] {
        return std::all_of(bars.begin(), bars.end(), [&](MusicBar* bar) { return coverOf(bar) != nullptr; });
    }));
    DownloadManager& downloads = DownloadManager::Instance();
    // Six list covers and the home cover make 7. The exact count fails if a cover was pushed out,
    // and also if one was kept a second time at another size.
    EXPECT_EQ(downloads.coverCacheCount(), bars.size() + 1) << "the page's covers and the home cover";
    EXPECT_LE(downloads.coverCacheBytes(), DownloadManager::kCoverCacheBytes);

    // Asked again, the home cover comes from memory: the very picture the record shows.
    auto again = MusicManager::Instance().GetCdCover(homeSong, side);
    ASSERT_TRUE(TickUntil([&] { return again.done(); }));
    // The same object is asked for, not an equal picture: decoding the cover again would give the
    // same pixels in a new texture. The request has to use the same side as the record, because
    // covers are asked for by song and size.
    EXPECT_EQ(again.Get(), homeCover);
}

}  // namespace
}  // namespace lumo::app
