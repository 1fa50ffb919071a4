/*
 * Binds the three tab buttons and, after a short delay, selects the home tab. A click plays its
 * sound, is reported and goes to SelectTab, which redraws the buttons and then asks the home
 * manager to switch panels. One index, 0 skin, 1 home, 2 music, runs through the paths, click
 * events, slots and tab names, so their orders must agree.
 */
#include "screens/home_bottom.h"

#include <spdlog/spdlog.h>

#include "engine/ui/button.h"
#include "music/sound_manager.h"
#include "platform/report_manager.h"
#include "screens/home_ui_manager.h"

namespace lumo {

namespace {

constexpr const char* kButtonPaths[] = {"Bottom/skinBtn", "Bottom/homeBtn", "Bottom/musicBtn"};
constexpr NormalClickEvent kClickEvents[] = {NormalClickEvent::SkinBtn, NormalClickEvent::HomeBtn,
                                             NormalClickEvent::MusicBtn};

void SetShown(engine::Node* button, const char* part, bool shown) {
    if (engine::Node* n = button->Find(part)) n->SetActive(shown);
}

}  // namespace

void HomeBottom::Awake() {
    engine::Weak<engine::ui::Button>* slots[] = {&_skinBtn, &_homeBtn, &_musicBtn};
    _btnList.clear();
    for (int i = 0; i < 3; ++i) {
        engine::Node* n = node()->Find(kButtonPaths[i]);
        auto* button = n ? n->GetComponent<engine::ui::Button>() : nullptr;
        if (!button) spdlog::error("HomeBottom: \"{}\" (a Button) is missing", kButtonPaths[i]);
        *slots[i] = button;
        // A missing button is stored as an empty handle, so the later ones keep their index;
        // SelectTab skips it.
        _btnList.push_back(button);
        if (button) button->onClick.AddListener([this, i] { Click(i); });
    }
    WaitFixedUpdateTimeToDo(kFirstTabDelay, [this] { SelectTab(kHomeTab); });
}

void HomeBottom::Click(int k) {
    SoundManager::Instance().Play(SoundNames::Button);
    ReportManager::Instance().ReportData(ReportEvent::NormalClick, kClickEvents[k]);
    SelectTab(k);
}

void HomeBottom::SelectTab(int k) {
    for (int i = 0; i < static_cast<int>(_btnList.size()); ++i) {
        auto* button = _btnList[static_cast<std::size_t>(i)].get();
        if (!button) continue;
        engine::Node* n = button->node();
        const bool on = i == k;
        SetShown(n, "bg", on);
        SetShown(n, "logoImg", on);
        SetShown(n, "text", on);
        SetShown(n, "logo_huiImg", !on);
    }
    _selected = k;
    // Sent even when the tab was already selected. The index must be 0 to 2, as it is not checked
    // here.
    if (HomeUIManager::HasInstance()) HomeUIManager::Instance().SetPanel(kTabs[static_cast<std::size_t>(k)]);
}

}  // namespace lumo
