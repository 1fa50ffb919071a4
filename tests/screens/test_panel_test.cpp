/*
 * Drives the tools screen and its frame counter the way a player would. A burst of taps opens the
 * screen at a code prompt, and the right code swaps the prompt for the tools that change diamonds
 * and start the counter. The accepted code comes from a settings file unless an environment
 * variable overrides it, so the fixture clears that variable around each test. The counter is
 * tested with frames of fixed length, which makes its readings exact.
 */
#include "screens/test_panel.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "../panels/panel_fixture.h"
#include "engine/assets/scene_loader.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
#include "screens/draw_fps.h"
#include "screens/test_panel_settings.h"
#include "shared/game_config.h"
#include "shared/name_tables.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv {
public:
    // A null value removes the variable for the test. The old value is copied before the change,
    // because setenv may invalidate the pointer that getenv returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name has to outlive this object; a literal or a constant
    // does.
    const char* name_;
    // Empty means the variable was not set at all, which differs from set to an empty text; the
    // destructor then removes it again.
    std::optional<std::string> old_;
};

class TestPanelTest : public test::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Starts from zero diamonds, so the tool buttons can be checked against exact balances.
        MakeReadyCounter(0);
    }
    TestPanel& Open() {
        // The tap burst, as a player makes it.
        for (int i = 0; i < 11; ++i) {
            // Each tap gets a frame of its own, so the eleven arrive as separate clicks.
            Click(canvas, "Top/testBtn");
            Step();
        }
        engine::Node* n = Panels().GetPanel(PanelName::TestPanel);
        EXPECT_NE(n, nullptr);
        return *n->GetComponent<TestPanel>();
    }
    // Asks for both halves of the swap: tools visible and prompt gone. Tools showing behind a
    // prompt do not count as open.
    static bool ToolsOpen(TestPanel& p) {
        return p.scrollViewTransform->activeSelf() && !p.passWordTransform->activeSelf();
    }
    // Calls the check directly after filling the field, so no button or key event is involved.
    static void Enter(TestPanel& p, const std::string& code) {
        p.InputField->SetText(code);
        p.CheckPassWord();
    }
    // Removes any override from the machine running the tests, so the code in the shipped file
    // counts. As a member it is set before SetUp and undone when the fixture is destroyed.
    ScopedEnv noOverride{TestPanelSettings::kCodeEnv, nullptr};
};

TEST_F(TestPanelTest, ShowsTheBuildAndThePlayerBehindTheCode) {
    // Set before the panel opens, so that the text is there when the screen shows it.
    DataManager::Instance().UserData.userId = "1700000000_42";
    TestPanel& p = Open();
    engine::Node* n = p.node();
    EXPECT_EQ(n->parent()->name(), "Top");
    EXPECT_EQ(n->siblingIndex(), 0) << "at the back of its layer";
    EXPECT_EQ(TextAt(n, "version"), "1.0.2");
    EXPECT_EQ(TextAt(n, "PassWord/userId"), "UserId  1700000000_42");
    EXPECT_EQ(TextAt(n, "ScrollView/Viewport/Content/musicTableText"),
              "  歌单地址:" + GameConfig::Header() + "Game/Dovrelin/MusicTable/musicTable_1.json");
    EXPECT_EQ(TextAt(n, "ScrollView/Viewport/Content/configTableText"),
              "  配置地址:" + GameConfig::Header() + "Game/Dovrelin/Config/allInOne_1.json");
    EXPECT_FALSE(ToolsOpen(p)) << "the prompt first";

    // Exact: case, spaces on either side, a prefix or a longer text are all wrong.
    for (const char* wrong : {"", "Qumbo4471", "QUMBO4471", " qumbo4471", "qumbo4471 ", "qumbo447", "qumbo44711"}) {
        Enter(p, wrong);
        EXPECT_FALSE(ToolsOpen(p)) << '"' << wrong << '"';
    }
    // Still accepted after seven refusals on the same screen, so wrong tries do not lock the
    // prompt.
    Enter(p, "qumbo4471");
    EXPECT_TRUE(ToolsOpen(p));

    // The tools.
    Click(n, "ScrollView/Viewport/Content/addDiamondBtn");
    EXPECT_EQ(DiamondManager::Instance().DiamondNum, 1000);
    Click(n, "ScrollView/Viewport/Content/addDiamondBtn");
    EXPECT_EQ(DiamondManager::Instance().DiamondNum, 2000);
    Click(n, "ScrollView/Viewport/Content/clearDiamondBtn");
    EXPECT_EQ(DiamondManager::Instance().DiamondNum, 0);
    // The counter does not exist until its button is tapped.
    EXPECT_FALSE(DrawFps::HasInstance());
    Click(n, "ScrollView/Viewport/Content/fpsBtn");
    EXPECT_TRUE(DrawFps::HasInstance());

    // Closed and opened again: a new screen, at the prompt.
    Click(n, "closeBtn");
    // Gives the closing screen time to go before the panel manager is asked for it.
    StepSeconds(0.5f);
    EXPECT_EQ(Panels().GetPanel(PanelName::TestPanel), nullptr);
    TestPanel& again = Open();
    EXPECT_FALSE(ToolsOpen(again));
}

TEST_F(TestPanelTest, TheCodeIsASettingTheEnvironmentOverrides) {
    {
        // The override has a space inside and a capital letter, both of which have to survive
        // being read.
        ScopedEnv code(TestPanelSettings::kCodeEnv, "Other code");
        TestPanel& p = Open();
        Enter(p, "qumbo4471");
        EXPECT_FALSE(ToolsOpen(p)) << "the shipped code no longer opens it";
        Enter(p, "Other code");
        EXPECT_TRUE(ToolsOpen(p));
        Panels().HidePanel(PanelName::TestPanel);
    }
    // The block's end has removed the override, and the shipped file gives its own code again.
    EXPECT_EQ(TestPanelSettings::ReadAccessCode(TestPanelSettings::DefaultFile()), "qumbo4471");

    // Broken settings name the file or variable, never a value, and leave the tools locked.
    const fs::path dir = fs::path(::testing::TempDir()) / "lumo_test_panel_settings";
    fs::create_directories(dir);
    // Passes only if a runtime_error is thrown; another exception type would escape and fail the
    // test. The message must contain the given text and must not repeat the marker word planted in
    // some of the bad values.
    auto expectRefused = [](const fs::path& file, const std::string& named) {
        try {
            TestPanelSettings::ReadAccessCode(file);
            ADD_FAILURE() << file << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    };
    auto write = [&](const char* name, const std::string& body) {
        // The temporary stream closes at the end of this statement, so the body is on disk before
        // the path is used.
        std::ofstream(dir / name) << body;
        return dir / name;
    };
    expectRefused(dir / "missing.json", "missing.json");
    expectRefused(write("not_json.json", "{"), "not a JSON object");
    expectRefused(write("number.json", R"({"accessCode": 4471})"), "\"accessCode\"");
    expectRefused(write("empty.json", R"({"accessCode": ""})"), "\"accessCode\"");
    // 40 letters and the 6 of the marker make 46 characters, over the limit of 32.
    expectRefused(write("long.json", R"({"accessCode": ")" + std::string(40, 's') + "secret\"}"), "at most 32");
    {
        // The file passed here is the good shipped one, so the refusal can only come from the
        // variable, whose value holds a tab.
        ScopedEnv bad(TestPanelSettings::kCodeEnv, "tab\tsecret");
        expectRefused(TestPanelSettings::DefaultFile(), "$LUMO_TEST_PANEL_CODE");
    }
}

TEST_F(TestPanelTest, TheFrameCounterFollowsOneAndAHalfSecondWindows) {
    DrawFps& fps = DrawFps::Instance();
    engine::ui::Text* label = fps.label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "0.0");
    EXPECT_EQ(label->fontSize, 30);
    EXPECT_EQ(label->color, glm::vec4(1.0f, 0.92f, 0.016f, 1.0f));
    auto* rect = label->node()->GetComponent<engine::ui::RectTransform>();
    EXPECT_EQ(rect->sizeDelta, glm::vec2(100.0f, 40.0f));

    // Frames of 1/32 s: 47 of them make 1.469 s, the 48th closes the window at 1.5 s.
    eng().RunFrames(47, 1.0 / 32.0);
    EXPECT_EQ(label->text, "0.0");
    eng().RunFrames(1, 1.0 / 32.0);
    // 48 frames / 1.5 s = 32.0. The label changes only when a window closes.
    EXPECT_EQ(label->text, "32.0");
    EXPECT_FLOAT_EQ(fps.fps(), 32.0f);
    // Then 1/8 s frames: 12 of them fill the next window.
    eng().RunFrames(11, 0.125);
    EXPECT_EQ(label->text, "32.0");
    eng().RunFrames(1, 0.125);
    // 12 frames / 1.5 s = 8.0; the count started afresh after the first window.
    EXPECT_EQ(label->text, "8.0");
    // A window of mixed frames: 40 of 1/32 s and 1 of 0.25 s (1.5 s), 41 frames.
    eng().RunFrames(40, 1.0 / 32.0);
    eng().RunFrames(1, 0.25);
    // 41 / 1.5 = 27.33, shown with one decimal. It is frames over time, not an average of the
    // single frame rates.
    EXPECT_EQ(label->text, "27.3");

    // At (screen width - 200, 5) from the top-left corner, in pixels, whatever the screen.
    const auto frame = rect->canvasRect();
    const glm::vec2 screen = engine::ui::EventSystem::Instance().screenSize();
    EXPECT_FLOAT_EQ(frame.x, screen.x - 200.0f);
    // Canvas y grows upwards, so the top edge is y plus height, and 5 pixels below the top of the
    // screen is screen.y - 5.
    EXPECT_FLOAT_EQ(frame.y + frame.height, screen.y - 5.0f);

    // It stays through a scene load.
    bool loaded = false;
    Panels().LoadSceneAsync(std::string(Scene::Game), [&] { loaded = true; });
    for (int i = 0; i < 5 && !loaded; ++i) Step();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(DrawFps::HasInstance());
    // The same object, not a new one made after the load.
    EXPECT_EQ(&DrawFps::Instance(), &fps);
}

}  // namespace
}  // namespace lumo
