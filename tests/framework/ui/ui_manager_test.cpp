/*
 * The UI start-up is run to its end frame by frame, and the shared UIManager instance is then
 * checked for its canvases, flags and error messages. Finish turns a task's failure into a string,
 * so success and failure are both tested by comparing text. Failing start-ups are provoked with a
 * doubled canvas entry or with a cut-down asset catalogue written to a temporary folder. Since the
 * catalogue is global, the fixture opens the default one before and after each test. The last test
 * drives the loading overlay that start-up creates.
 */
#include "framework/ui/ui_manager.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/storage/temp_folder.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "framework/ui/corvane_framework.h"
#include "framework/ui/ui_canvas.h"
#include "framework/ui/ui_loading_tips.h"
#include "test_helpers.h"
#include "test_support.h"

namespace framework {
namespace {

namespace fs = std::filesystem;

class UIManagerTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
    }
    // A test may have left the catalogue open on its temporary folder. Going back to the default
    // root here happens while dir_ still exists, as members are destroyed after TearDown.
    void TearDown() override {
        EngineTest::TearDown();
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
    }
    // Runs a task to its end; its failure's message, or empty.
    template <class Task>
    std::string Finish(Task task) {
        // The limit of 20 frames makes a task that hangs fail the expectation below instead of
        // blocking the run.
        for (int i = 0; i < 20 && !task.done(); ++i) Step();
        EXPECT_TRUE(task.done());
        try {
            // Get rethrows what the task failed with. An exception with an empty message would
            // look like success to the callers.
            task.Get();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    // The shipped basic assets without the templates named in `drop`, as a catalogue of their own.
    fs::path BasicAssetsWithout(const std::vector<std::string>& drop) {
        const fs::path src = engine::AssetCatalog::DefaultRoot();
        // Both folders must exist first, because copy_file does not create them. It also throws
        // when the target file exists, so this helper can run only once per test.
        fs::create_directories(dir_.path() / "templates" / "UIBasic");
        fs::create_directories(dir_.path() / "ui_basic");
        // Names in `drop` are compared with the file name without its extension, so "Canvas_Top"
        // leaves out that one template.
        for (const auto& e : fs::directory_iterator(src / "templates" / "UIBasic"))
            if (std::find(drop.begin(), drop.end(), e.path().stem().string()) == drop.end())
                fs::copy_file(e.path(), dir_.path() / "templates" / "UIBasic" / e.path().filename());
        fs::copy_file(src / "ui_basic" / "UIGray.json", dir_.path() / "ui_basic" / "UIGray.json");
        // The stream is a temporary, so the catalogue is flushed and closed at the end of this
        // statement, before a caller can open the folder.
        std::ofstream(dir_.path() / "catalog.json") << R"({"assets": [
            {"folder": "templates/UIBasic", "kind": "template", "labels": ["UI", "Basic"], "addressPrefix": "B/"},
            {"address": "B/UIGray", "file": "ui_basic/UIGray.json", "kind": "json", "labels": ["UI", "Basic"], "name": "UIGray"}]})";
        return dir_.path();
    }
    storage_test::TempFolder dir_;
};

TEST_F(UIManagerTest, TheLaunchBuildsSixCanvasesKeptAcrossScenesAndLogsInOrder) {
    lumo::test::LogCapture log;
    int late = 0;
    // Registered before the launch, since late-init callbacks are run once and then dropped: the
    // count must be 1 and the list empty afterwards.
    UIManager::Instance().lateInitEvent.push_back([&] { ++late; });
    EXPECT_EQ(Finish(CorvaneFramework::Launch()), "");
    const std::string text = log.text();
    std::size_t at = 0;
    for (const char* line : {"Table initialize completed!", "Framework be launching...", "EventCenter initialize done",
                             "LanguageManager initialize done", "UIManager initialize done", "Framework completed!"}) {
        // Each search starts where the previous line was found, so a line logged too early counts
        // as missing.
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " (in order)\n" << text;
        at = found;
    }
    UIManager& ui = UIManager::Instance();
    EXPECT_TRUE(ui.isInitialize);
    EXPECT_EQ(late, 1);
    EXPECT_TRUE(ui.lateInitEvent.empty());
    ASSERT_EQ(ui.Canvases.size(), 6u);
    // Both tables are indexed by the canvas type's number, and the layer names are compared letter
    // by letter, so their spelling here has to match the code's.
    const char* layers[] = {"Defualt", "UILow", "UIMid", "UIHeight", "UITop", "UINotice"};
    const int distances[] = {600, 500, 400, 300, 200, 100};
    for (int t = 0; t < 6; ++t) {
        // The cast relies on CanvasType running from 0 to 5 in the order of the tables. Type 5,
        // for example, is on layer UINotice at distance 100 and is the one canvas with OnlyShowOne
        // off.
        UICanvas& c = ui.GetCanvas(static_cast<CanvasType>(t));
        EXPECT_EQ(static_cast<int>(c.CanvasType), t);
        EXPECT_EQ(c.scaler->referenceResolution, glm::vec2(1080.0f, 1920.0f)) << "not the table's 1920 x 1080";
        EXPECT_EQ(c.scaler->matchWidthOrHeight, 0.0f);
        EXPECT_EQ(c.canvas->sortingLayerName, layers[t]);
        EXPECT_EQ(c.planeDistance, distances[t]);
        EXPECT_EQ(c.OnlyShowOne, t != 5);
        EXPECT_EQ(c.worldCamera.get(), ui.UICamera.get());
        EXPECT_EQ(c.node()->scene(), &engine::Engine::Instance().persistentScene());
    }
    for (engine::Node* n : {ui.UICamera.get(), ui.EventSystem.get()}) {
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->scene(), &engine::Engine::Instance().persistentScene());
    }
    EXPECT_NE(ui.LoadingTips.get(), nullptr);
    EXPECT_NE(ui.GrayMaterial(), nullptr);
    EXPECT_TRUE(ui.ComponentPools.Pools().empty()) << "no component is bound";

    // A second launch finishes at once and builds nothing.
    lumo::test::LogCapture again;
    EXPECT_EQ(Finish(CorvaneFramework::Launch()), "");
    EXPECT_EQ(again.text().find("Framework be launching"), std::string::npos);
}

TEST_F(UIManagerTest, MissingAndDoubledPartsFailWithTheirMessages) {
    try {
        UIManager::Instance().GetCanvas(CanvasType::Top);
        // Reached only if GetCanvas did not throw; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "a canvas before initialisation";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "找不到画布Top");
    }

    // Works on a copy of the configured list. Repeating entry 2 gives a second canvas of type Mid,
    // and the initialisation must fail naming it.
    auto infos = std::vector<CanvasInfo>(UIConfig::CanvasInfos().begin(), UIConfig::CanvasInfos().end());
    infos.push_back(infos[2]);
    EXPECT_EQ(Finish(UIManager::Instance().InitializeWith(infos, {})), "重复加入了相同类型的画布！MidCanvas_Mid");

    UIBinder binder;
    binder.BindPanel("ShopPanel", "Assets/Shop");
    try {
        // The panel name alone is the key: a different path does not make the second binding
        // acceptable.
        binder.BindPanel("ShopPanel", "Assets/Other");
        ADD_FAILURE() << "bound twice";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "不可重复绑定面板类型ShopPanel");
    }
    try {
        UIManager::Instance().OpenPanel("BagPanel");
        ADD_FAILURE() << "an unbound panel opened";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "UIBinder中未绑定面板BagPanel");
    }
}

TEST_F(UIManagerTest, BasicAssetsWithoutCanvasTopOrWithoutAnyFailTheLaunch) {
    engine::AssetCatalog::Open(BasicAssetsWithout({"Canvas_Top"}));
    int completed = 0;
    // The failure must name the missing template, and neither the completion callback nor
    // isInitialize may report a start-up that ended halfway.
    const std::string why = Finish(UIManager::Instance().Initialize([&] { ++completed; }));
    EXPECT_NE(why.find("\"Canvas_Top\""), std::string::npos) << why;
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(UIManager::Instance().isInitialize);

    // No asset carries both labels.
    std::ofstream(dir_.path() / "catalog.json") << R"({"assets": [
        {"address": "B/UIGray", "file": "ui_basic/UIGray.json", "kind": "json", "labels": ["UI"], "name": "UIGray"}]})";
    // The catalogue file was overwritten after it had been opened, so it has to be opened again.
    // Its one asset carries "UI" without "Basic", so a search for both labels finds nothing.
    engine::AssetCatalog::Open(dir_.path());
    EXPECT_EQ(Finish(UIManager::Instance().Initialize()), "加载失败");
}

TEST_F(UIManagerTest, TheLoadingOverlayCountsItsLoadsAndSpins) {
    ASSERT_EQ(Finish(UIManager::Instance().Initialize()), "");
    UILoadingTips& tips = *UIManager::Instance().LoadingTips;
    auto* group = tips.node()->GetComponent<engine::ui::CanvasGroup>();
    EXPECT_EQ(group->alpha, 0.0f) << "hidden at first";
    EXPECT_FALSE(group->blocksRaycasts);
    // Loads are counted, not switched: two starts and one finish leave 1, so the overlay must stay
    // up and go on blocking input.
    tips.LoadingStart();
    tips.LoadingStart();
    tips.LoadingDone();
    EXPECT_EQ(tips.LoadingCounter, 1);
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(group->blocksRaycasts) << "input beneath is blocked";

    engine::Node* spinner = tips.spinner();
    ASSERT_NE(spinner, nullptr);
    const float before = spinner->localEulerAngles().z;
    Step(50);  // one second of frames
    float turned = spinner->localEulerAngles().z - before;
    // Euler angles may come back wrapped into 0 to 360. A turn of -60 degrees from 0 can then read
    // as 300, and taking off 360 gives -60 again.
    if (turned > 180.0f) turned -= 360.0f;
    EXPECT_NEAR(turned, -60.0f, 0.5f);

    // The count goes from 1 to 0, which hides the overlay and lets input through.
    tips.LoadingDone();
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_FALSE(group->blocksRaycasts);
    // A finish without a matching start must not push the count to -1, or the next start would
    // only bring it back to 0 and show nothing.
    tips.LoadingDone();
    EXPECT_EQ(tips.LoadingCounter, 0) << "never below 0";
    const float still = spinner->localEulerAngles().z;
    Step(10);
    EXPECT_EQ(spinner->localEulerAngles().z, still) << "no spin while hidden";
}

}  // namespace
}  // namespace framework
