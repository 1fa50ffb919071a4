// Every label of the screens whose words come from the language table fits its box in all ten
// languages, set with the real fonts at the size it is drawn (shrunk to fit where it may).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "panels/template_canvas.h"

#include "engine/assets/node_json.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "framework/core/language_manager.h"
#include "framework/core/translate.h"
#include "test_support.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Labels whose key the screen's code picks (no Translate on them), by template and path.
struct CodeSetLabel {
    const char* templateName;
    const char* path;
    std::vector<int> keys;
};
const CodeSetLabel kCodeSetLabels[] = {
    {"GameSettingPanel", "backBord/vibration/vibrationText", {1001025, 1001026}},  // vibration on, off
    {"Tips", "text", {1001027, 1001029, 1001030, 1001031}},                     // the tips start-up shows
    {"EmptyTabPanel", "title", {1001033, 1001034}},                              // the tab it stands in for
    {"CalibrationPanel", "Panel/prompt", {1001122, 1001123, 1001124}},           // before, clicks, flashes
    {"CalibrationPanel", "Panel/message", {1001130, 1001131}},                   // the two refusals
};

// Keys a template must have set and checked: a label renamed, dropped or left without its
// Translate would otherwise leave its words unchecked.
struct ExpectedKeys {
    const char* templateName;
    std::vector<int> keys;
};
const ExpectedKeys kExpectedKeys[] = {
    {"SkinPanel", {1001038, 1001039}},  // use, in use
    {"CalibrationPanel", {1001121, 1001125, 1001126, 1001127, 1001128}},  // title, start, accept, retry, cancel
    {"GameSettingPanel", {1001121}},                                     // the calibrate button
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The language names of the table's header, columns 2 onward.
std::vector<std::string> LanguageNames(const std::string& table) {
    std::istringstream header(table.substr(0, table.find('\n')));
    std::vector<std::string> names;
    for (std::string column; std::getline(header, column, '\t');) names.push_back(column);
    return {names.begin() + 2, names.end()};
}

std::string PathOf(const engine::Node* n, const engine::Node* root) {
    std::string path = n->name();
    for (const engine::Node* p = n->parent(); p && p != root; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

void Collect(engine::Node* n, std::vector<engine::Node*>& out) {
    out.push_back(n);
    for (std::size_t i = 0; i < n->childCount(); ++i) Collect(n->child(i), out);
}

class TextFitTest : public test::EngineTest {
protected:
    void TearDown() override {
        engine::ui::Screen::Reset();
        EngineTest::TearDown();
    }
};

TEST_F(TextFitTest, EveryKeyedLabelFitsItsBoxInEveryLanguage) {
    const fs::path assets = fs::path(LUMO_SOURCE_DIR) / "assets";
    const std::string tableText = ReadFile(assets / "Language.tsv");
    const std::vector<std::string> languages = LanguageNames(tableText);
    ASSERT_EQ(languages.size(), static_cast<std::size_t>(framework::kLanguageTypeCount));
    std::vector<std::unordered_map<std::int32_t, std::string>> tables;
    for (int l = 0; l < framework::kLanguageTypeCount; ++l)
        tables.push_back(framework::LanguageManager::ParseTable(tableText, static_cast<framework::LanguageType>(l)));
    engine::ui::FontLibrary& fonts = engine::ui::FontLibrary::Default();
    ASSERT_FALSE(fonts.empty());

    std::vector<bool> found(std::size(kCodeSetLabels), false);
    std::map<std::string, int> keyedLabels;           // by tree
    std::map<std::string, std::set<int>> checkedKeys;  // by tree
    // The reference canvas at its own size and at half of it (the window's default), where hinting
    // makes small text a little wider.
    for (const glm::vec2 screen : {glm::vec2(1080, 1920), glm::vec2(540, 960)}) {
        engine::ui::Screen::SetSize(screen);
        // Every Text of one tree (a template on its canvas, or a root node of the first scene,
        // which brings canvases of its own) under the name it is reported by.
        const auto checkTree = [&](const engine::Node* root, const engine::Node* top, const std::string& treeName) {
            std::vector<engine::Node*> nodes;
            Collect(const_cast<engine::Node*>(root), nodes);
            for (engine::Node* n : nodes) {
                const auto* label = n->GetComponent<engine::ui::Text>();
                if (!label || !label->icon.empty()) continue;
                const std::string path = PathOf(n, top);
                if (!label->canvas()) {
                    ADD_FAILURE() << treeName << "/" << path << " is under no canvas";
                    continue;
                }
                std::vector<int> keys;
                if (const auto* t = n->GetComponent<framework::Translate>()) keys.push_back(t->TranslateId);
                for (std::size_t c = 0; c < std::size(kCodeSetLabels); ++c)
                    if (treeName == kCodeSetLabels[c].templateName && path == kCodeSetLabels[c].path) {
                        keys = kCodeSetLabels[c].keys;
                        found[c] = true;
                    }
                const float perUnit = label->canvas()->rootCanvas()->scaleFactor();
                const glm::vec2 box = n->GetComponent<engine::ui::RectTransform>()->rect().size() * perUnit;
                if (!keys.empty()) ++keyedLabels[treeName];
                checkedKeys[treeName].insert(keys.begin(), keys.end());
                for (const int key : keys)
                    for (int l = 0; l < framework::kLanguageTypeCount; ++l) {
                        const auto it = tables[l].find(key);
                        if (it == tables[l].end()) {
                            ADD_FAILURE() << "key " << key << " has no " << languages[l] << " text (" << treeName
                                          << "/" << path << ")";
                            continue;
                        }
                        const auto settings = engine::ui::LayoutSettingsFor(*label, fonts, box, perUnit);
                        const auto layout = engine::ui::LayOutText(fonts, it->second, settings);
                        EXPECT_TRUE(layout.fits)
                            << "key " << key << " in " << languages[l] << " does not fit " << treeName << "/" << path
                            << " (" << box.x << " x " << box.y << " px at " << screen.x << " x " << screen.y
                            << ", size " << layout.pixelSize << "): \"" << it->second << "\"";
                    }
            }
        };
        for (const char* folder : {"PanelFab", "UIFab"}) {
            for (const auto& file : fs::directory_iterator(assets / "templates" / folder)) {
                if (file.path().extension() != ".json") continue;
                const nlohmann::json canvas = test::TemplateOnCanvas(nlohmann::json::parse(ReadFile(file.path())));
                const auto root = engine::NodeFromJson(canvas, file.path().string());
                checkTree(root.get(), root->child(0)->child(0), file.path().stem().string());
            }
        }
        // The first scene's own screens: the start-up loading screen and the top bar.
        const fs::path firstScene = assets / "scenes" / "Load.json";
        const nlohmann::json scene = nlohmann::json::parse(ReadFile(firstScene));
        for (const auto& entry : scene.at("nodes")) {
            const auto root = engine::NodeFromJson(entry, firstScene.string());
            checkTree(root.get(), root.get(), "Load/" + root->name());
        }
    }
    EXPECT_GT(keyedLabels["Load/PanelCanvas"], 0) << "the start-up screen's loading text escaped the check";
    for (const ExpectedKeys& expected : kExpectedKeys)
        for (const int key : expected.keys)
            EXPECT_TRUE(checkedKeys[expected.templateName].contains(key))
                << "no label of " << expected.templateName << " carries key " << key;
    // A label the code fills that was moved or renamed would escape the check.
    for (std::size_t c = 0; c < std::size(kCodeSetLabels); ++c)
        EXPECT_TRUE(found[c]) << kCodeSetLabels[c].templateName << "/" << kCodeSetLabels[c].path << " is gone";
}

}  // namespace
}  // namespace lumo
