/*
 * Runs a screen with two faces, a code prompt and a list of tools. Awake looks up the nodes, wires
 * the buttons, reads the access code and leaves the prompt showing; CheckPassWord swaps it for the
 * tools once the typed text matches. OnEnable refills the user id and address texts each time the
 * screen is enabled, so they follow the current profile and content address.
 */
#include "screens/test_panel.h"

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "framework/ui/node_util.h"
#include "music/sound_manager.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
#include "screens/draw_fps.h"
#include "screens/test_panel_settings.h"
#include "shared/game_config.h"

namespace lumo {

namespace {

engine::Node* Required(engine::Node* root, const char* path) { return framework::NodeUtil::Required(root, path, "TestPanel"); }

template <class T>
T* RequiredComponent(engine::Node* root, const char* path) {
    engine::Node* n = Required(root, path);
    T* c = n ? n->GetComponent<T>() : nullptr;
    // Logs only a node that was found but has no T. Either way the caller gets null, which it
    // stores or tests before use.
    if (n && !c) spdlog::error("TestPanel: \"{}\" lacks its component", path);
    return c;
}

}  // namespace

void TestPanel::Awake() {
    // Behind the other screens of its layer, so a screen shown over it stays on top.
    node()->SetSiblingIndex(0);
    BeforeShowPanel();
    engine::Node* root = node();
    constexpr const char* kContent = "ScrollView/Viewport/Content/";
    scrollViewTransform = Required(root, "ScrollView");
    passWordTransform = Required(root, "PassWord");
    userIdText = RequiredComponent<engine::ui::Text>(root, "PassWord/userId");
    InputField = RequiredComponent<engine::ui::InputField>(root, "PassWord/InputField");
    musicTableText = RequiredComponent<engine::ui::Text>(root, (std::string(kContent) + "musicTableText").c_str());
    configTableText = RequiredComponent<engine::ui::Text>(root, (std::string(kContent) + "configTableText").c_str());
    addDiamondBtn = RequiredComponent<engine::ui::Button>(root, (std::string(kContent) + "addDiamondBtn").c_str());
    clearDiamondBtn = RequiredComponent<engine::ui::Button>(root, (std::string(kContent) + "clearDiamondBtn").c_str());
    fpsBtn = RequiredComponent<engine::ui::Button>(root, (std::string(kContent) + "fpsBtn").c_str());
    if (auto* version = RequiredComponent<engine::ui::Text>(root, "version"))
        version->text = std::string(GameConfig::gameVersion);

    // An unset reference gives a null node here instead of being dereferenced.
    const auto nodeOf = [](const engine::Weak<engine::ui::Button>& b) { return b ? b->node() : nullptr; };
    OnTapWithSound(nodeOf(addDiamondBtn), [] { DiamondManager::Instance().AddDiamond(kAddDiamonds); });
    OnTapWithSound(nodeOf(clearDiamondBtn), [] { DiamondManager::Instance().ClearDiamond(); });
    OnTapWithSound(nodeOf(fpsBtn), [this] { ShowFps(); });
    // The handlers below hold the panel weakly, so a tap or submit that arrives after its
    // destruction does nothing.
    engine::Weak<TestPanel> self(this);
    OnTapWithSound(root->Find("PassWord/okBtn"), [self] {
        if (self) self->CheckPassWord();
    });
    OnTapWithSound(root->Find("closeBtn"), [self] {
        if (self) self->ClosePanel();
    });
    if (auto* field = InputField.get()) {
        // The same limit that ReadAccessCode applies to the code, so an accepted code fits the
        // field in full.
        field->characterLimit = static_cast<int>(TestPanelSettings::kMaxCodeLength);
        field->onSubmit = [self](const std::string&) {
            if (self) self->CheckPassWord();
        };
    }

    // A failed read leaves _accessCode empty. The screen still opens, but CheckPassWord returns at
    // once and the prompt stays.
    try {
        _accessCode = TestPanelSettings::ReadAccessCode(TestPanelSettings::DefaultFile());
    } catch (const std::runtime_error& e) {
        // The message names the setting and where it came from, never the code.
        spdlog::error("TestPanel: {}; the tools stay locked", e.what());
    }
    // A new screen always starts at the prompt.
    if (auto* tools = scrollViewTransform.get()) tools->SetActive(false);
    if (auto* prompt = passWordTransform.get()) prompt->SetActive(true);
}

void TestPanel::OnEnable() {
    PanelBase::OnEnable();
    if (auto* t = userIdText.get()) t->text = kUserIdPrefix + DataManager::Instance().UserData.userId;
    // If no content address was resolved before, this call resolves it, and a malformed
    // LUMO_CONTENT_URL then throws std::invalid_argument from here.
    if (auto* t = musicTableText.get()) t->text = kMusicTablePrefix + GameConfig::MusicTableAddress();
    if (auto* t = configTableText.get()) t->text = kConfigPrefix + GameConfig::ConfigAddress();
    ShowPanel();
}

void TestPanel::CheckPassWord() {
    auto* field = InputField.get();
    // An empty code means that none could be read. It must be turned away before the comparison,
    // because Matches finds two empty texts equal and an untouched field would open the tools.
    if (!field || _accessCode.empty()) return;
    if (!TestPanelSettings::Matches(field->text, _accessCode)) {
        spdlog::info("TestPanel: the code does not match");
        return;
    }
    field->Blur();
    if (auto* prompt = passWordTransform.get()) prompt->SetActive(false);
    if (auto* tools = scrollViewTransform.get()) tools->SetActive(true);
}

void TestPanel::ClosePanel() { HidePanel(); }

void TestPanel::ShowFps() { DrawFps::Instance().Build(); }

}  // namespace lumo
