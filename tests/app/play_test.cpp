#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli.h"
#include "app/play.h"
#include "app/simulation.h"
#include "run/game_controller.h"
#include "shared/name_tables.h"
#include "engine/render/desktop/window.h"
#include "engine/image/texture.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "progress/data_manager.h"
#include "shared/global_manager.h"

namespace {

// Run under a display (ctest runs it inside xvfb-run); skipped where no window can be opened.
class WindowPlay : public ::testing::Test {
protected:
    void SetUp() override {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (!(x11 && *x11) && !(wayland && *wayland)) GTEST_SKIP() << "no display (DISPLAY and WAYLAND_DISPLAY unset)";
        engine::DataFolder::SetOverride(data_.path());
        engine::PlayerPrefs::Close();
    }
    void TearDown() override {
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }
    storage_test::TempFolder data_;
};

struct Rgb {
    int r, g, b;
};

// Checks one screenshot: a real picture with the sky, the road surface and its glowing edges.
void ExpectNightRoad(const std::filesystem::path& shot);

// Through desktop GL and through OpenGL ES, as phones draw.
class WindowPlayContext : public WindowPlay, public ::testing::WithParamInterface<bool> {};

TEST_P(WindowPlayContext, ARunInTheWindowDrawsTheNightRoad) {
    const auto shot = data_.path() / "shot.png";
    lumo::app::PlayOptions options;
    options.screenshot = shot.string();
    options.screenshotAt = 3.0;
    options.gles = GetParam();
    std::ostringstream out;
    lumo::app::PlayReport report;
    try {
        ASSERT_EQ(lumo::app::RunPlay(options, out, &report), 0) << out.str();
    } catch (const engine::NoDisplayError& e) {
        GTEST_SKIP() << e.what();
    }
    std::cout << out.str();
    ASSERT_TRUE(report.screenshotWritten);
    EXPECT_EQ(report.gles, GetParam());
    EXPECT_GT(report.drawCallsPerFrame, 10.0);
    ExpectNightRoad(shot);
}

// A catalogue song loaded by the game's own start-up, steered by the perfect bot through the
// pointer input: ten seconds in, the road is drawn and tiles have been met.
TEST_F(WindowPlay, ThePerfectBotScoresOnABundledSong) {
    const auto shot = data_.path() / "bot.png";
    lumo::app::PlayOptions options;
    options.song = "demo03";
    options.bot = "perfect";
    options.screenshot = shot.string();
    options.screenshotAt = 10.0;
    std::ostringstream out;
    lumo::app::PlayReport report;
    try {
        ASSERT_EQ(lumo::app::RunPlay(options, out, &report), 0) << out.str();
    } catch (const engine::NoDisplayError& e) {
        GTEST_SKIP() << e.what();
    }
    std::cout << out.str();
    ASSERT_TRUE(report.screenshotWritten);
    EXPECT_EQ(report.song, "demo03");
    EXPECT_GE(report.songSeconds, 10.0);
    EXPECT_GT(report.score, 0);
    ExpectNightRoad(shot);
}

// The revival offer in the window: its price button is a pill and its board a rounded, glowing
// card, drawn from their distance fields (540 x 960: half a reference unit a pixel).
TEST_F(WindowPlay, TheRevivalOfferIsDrawnWithRoundedShapes) {
    const auto shot = data_.path() / "revival.png";
    lumo::app::PlayOptions options;
    options.song = "demo06";  // the lazy bot crashes into its first barrier soonest
    options.bot = "lazy";
    options.screenshot = shot.string();
    options.screenshotPanel = "RevivalPanel";
    options.screenshotAt = 1.0;
    std::ostringstream out;
    try {
        ASSERT_EQ(lumo::app::RunPlay(options, out), 0) << out.str();
    } catch (const engine::NoDisplayError& e) {
        GTEST_SKIP() << e.what();
    }
    std::ifstream in(shot, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto picture = engine::Texture::Decode(bytes, "shot", shot.string());
    ASSERT_EQ(picture->width(), 540);
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = &picture->rgba()[(static_cast<std::size_t>(y) * 540 + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    const auto brightness = [](Rgb c) { return c.r + c.g + c.b; };
    // The price button: 300 x 75 pixels about (270, 545), magenta. Inside its left end and below
    // its top edge it is lit; the corners of its rectangle lie outside the rounding.
    const Rgb middle = at(200, 545), leftEnd = at(126, 545), topEdge = at(270, 510);
    for (const Rgb c : {middle, leftEnd, topEdge}) {
        EXPECT_GT(c.r, 180) << "the button's magenta";
        EXPECT_GT(c.r, c.g + 80);
    }
    for (const auto& [x, y] : {std::pair{122, 510}, std::pair{417, 510}, std::pair{122, 580}, std::pair{417, 580}}) {
        SCOPED_TRACE(testing::Message() << "corner " << x << "," << y);
        EXPECT_LT(brightness(at(x, y)), brightness(middle) - 150) << "a square corner";
    }
    // The board: 430 x 560 pixels about (270, 480), corners rounded by 28 pixels, a magenta rim
    // with a halo outside.
    const Rgb rim = at(270, 201);
    EXPECT_GT(rim.r, 150);
    EXPECT_GT(rim.b, 150);
    EXPECT_LT(rim.g, rim.r - 60) << "magenta";
    EXPECT_LT(brightness(at(57, 202)), brightness(rim) - 150) << "the board's corner is cut round";
    const Rgb halo = at(270, 193);
    EXPECT_GT(halo.r, halo.g + 20) << "a magenta glow just outside the rim";
}

// A song the catalogue does not hold is named, not swapped for another.
TEST_F(WindowPlay, AnUnknownSongIsRefusedByName) {
    lumo::app::PlayOptions options;
    options.song = "nosuchsong";
    options.frames = 600;
    std::ostringstream out;
    try {
        lumo::app::RunPlay(options, out);
        ADD_FAILURE() << "an unknown song was played: " << out.str();
    } catch (const engine::NoDisplayError& e) {
        GTEST_SKIP() << e.what();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("\"nosuchsong\""), std::string::npos) << e.what();
    }
}

// The home tab in the window: its stage, drawn by the stage camera into the render texture, shows
// behind the interface. Reached as a player does from a first launch: the run paused, then home.
TEST_F(WindowPlay, TheHomeTabShowsTheStageItsCameraDrewIntoTheTexture) {
    const auto shot = data_.path() / "home.png";
    const auto script = data_.path() / "home.ui";
    std::ofstream(script) << "waitfor GameController/Game_2D/finger 60\nbot none\nwait 3\nkey escape\n"
                             "waitfor GameSettingPanel/backBord/homeBtn 10\nwait 0.6\n"
                             "tap GameSettingPanel/backBord/homeBtn\nwaitfor HomePanel/SongInform 30\nwait 1\n"
                             "screenshot " << shot.string() << "\n";
    lumo::app::PlayOptions options;
    options.script = script.string();
    std::ostringstream out;
    try {
        ASSERT_EQ(lumo::app::RunPlay(options, out), 0) << out.str();
    } catch (const engine::NoDisplayError& e) {
        GTEST_SKIP() << e.what();
    }
    std::ifstream in(shot, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto picture = engine::Texture::Decode(bytes, "home", shot.string());
    ASSERT_EQ(picture->width(), 540);
    ASSERT_EQ(picture->height(), 960);
    // The stage's neon: the magenta halo behind the runner and the cyan ring of its floor, in the
    // part of the screen between the play button and the tab bar, where no interface is drawn.
    int magenta = 0, cyan = 0, light = 0;
    for (int y = 560; y < 840; y += 2)
        for (int x = 0; x < 540; x += 2) {
            const std::uint8_t* p = &picture->rgba()[(static_cast<std::size_t>(y) * 540 + x) * 4];
            if (p[0] > 150 && p[2] > 150 && p[1] < 90) ++magenta;
            if (p[1] > 150 && p[2] > 150 && p[0] < 120) ++cyan;
            if (p[0] > 150 && p[1] > 150 && p[2] > 150) ++light;  // the runner
        }
    EXPECT_GT(magenta, 30) << "no halo: the stage is not drawn";
    EXPECT_GT(cyan, 30) << "no floor ring";
    EXPECT_GT(light, 200) << "no runner on the stage";
}

INSTANTIATE_TEST_SUITE_P(Contexts, WindowPlayContext, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Gles" : "DesktopGl"; });

void ExpectNightRoad(const std::filesystem::path& shot) {
    std::ifstream in(shot, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto picture = engine::Texture::Decode(bytes, "shot", shot.string());
    ASSERT_EQ(picture->width(), 540);
    ASSERT_EQ(picture->height(), 960);
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = &picture->rgba()[(static_cast<std::size_t>(y) * 540 + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    };

    std::set<int> colours;
    int purple = 0, cyan = 0, darkRoad = 0;
    for (int y = 0; y < 960; y += 2)
        for (int x = 0; x < 540; x += 2) {
            const Rgb c = at(x, y);
            colours.insert(c.r << 16 | c.g << 8 | c.b);
            // The night sky: blue over red, little green.
            if (y < 300 && c.b > c.g + 15 && c.r > c.g && c.b < 160) ++purple;
            // The road's glowing edges and the cyan tiles.
            if (c.g > 150 && c.b > 150 && c.r < 140) ++cyan;
            // The dark glass of the road in the lower half.
            if (y > 600 && c.r + c.g + c.b < 90 && c.b >= c.g) ++darkRoad;
        }
    const int samples = 270 * 480;
    EXPECT_GT(colours.size(), 500u) << "a flat picture";
    EXPECT_GT(purple, samples / 20) << "no sky";
    EXPECT_GT(cyan, samples / 400) << "no glowing road edges";
    EXPECT_GT(darkRoad, samples / 20) << "no road surface";
}

// Bad options are refused before any window opens, so this needs no display.
TEST(PlayCommand, BadOptionsAreRefusedWithTheirName) {
    struct Case {
        std::vector<std::string> args;
        const char* named;
    };
    const std::vector<Case> cases = {
        {{"--size", "540"}, "\"540\""},
        {{"--size", "10x10"}, "\"10x10\""},
        {{"--bot", "greedy"}, "--bot"},
        {{"--frames", "0"}, "--frames"},
        {{"--screenshot-at", "2"}, "--screenshot"},
        {{"--screenshot", "x.png", "--screenshot-at", "-1"}, "--screenshot-at"},
        {{"--screenshot-panel", "RevivalPanel"}, "--screenshot"},
    };
    storage_test::TempFolder data;
    for (const auto& c : cases) {
        std::vector<std::string> args = {"lumo", "play", "--data-dir", data.path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args.back());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        EXPECT_EQ(lumo::app::Main(static_cast<int>(argv.size()), argv.data(), out, err), 2);
        EXPECT_NE((out.str() + err.str()).find(c.named), std::string::npos) << out.str() << err.str();
    }
    engine::DataFolder::ClearOverride();
}

// The back key needs no window: the headless game's run stands in for the window's.
TEST(PlayBackKey, OpensTheSettingsPanelOnlyWhileTheRunIsGoing) {
    storage_test::TempFolder data;
    engine::DataFolder::SetOverride(data.path());
    engine::PlayerPrefs::Close();
    {
        lumo::app::Simulation sim({});
        sim.StartUp();
        lumo::GameController& gc = sim.LoadSong(sim.FirstUnlockedSong());
        EXPECT_FALSE(lumo::app::OpenSettingsOnBack()) << "before the first tap";
        sim.Tap();
        for (int i = 0; i < 120 && !gc.GameStartFlag; ++i) sim.Tick();
        ASSERT_TRUE(gc.GameStartFlag);
        for (int i = 0; i < 30; ++i) sim.Tick();
        const float clock = gc.MusicCurrentTime;

        EXPECT_TRUE(lumo::app::OpenSettingsOnBack());
        for (int i = 0; i < 30; ++i) sim.Tick();
        EXPECT_NE(sim.Panel(lumo::PanelName::GameSettingPanel), nullptr);
        EXPECT_TRUE(gc.gamePauseFlag());
        EXPECT_FALSE(gc.GameStartFlag);
        EXPECT_NEAR(gc.MusicCurrentTime, clock, 0.1f) << "the song went on under the settings panel";
        EXPECT_FALSE(lumo::app::OpenSettingsOnBack()) << "a second press while paused";
    }
    engine::PlayerPrefs::Close();
    engine::DataFolder::ClearOverride();
}

}  // namespace
