/*
 * Runs the song screen, where three buttons choose between list pages that are built when first
 * chosen and then kept. Init connects the event listener and the taps; after that, SetPanel events
 * open or close the panel. The first opening and every tap go through BtnSelect, which updates the
 * buttons, page and light and then announces the chosen table. Buttons, tables and pages share one
 * index.
 */
#include "screens/music_panel.h"

#include <spdlog/spdlog.h>

#include "engine/scene/fields.h"
#include "engine/scene/node.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "framework/core/event_center.h"
#include "music/music_manager.h"
#include "music/song_catalog.h"
#include "music/sound_manager.h"
#include "panels/fab_manager.h"
#include "platform/report_manager.h"
#include "screens/home_ui_manager.h"
#include "screens/music_scroll_view.h"
#include "shared/name_tables.h"

namespace lumo {

namespace tw = engine::tween;

namespace {
// The order matters: button i selects kTables[i] and page i, so a change here needs the same
// change there.
constexpr std::array<const char*, 3> kButtons{"allMusicBtn", "hotMusicBtn", "myMusicBtn"};
}

void MusicPanel::Fields(engine::FieldVisitor& v) {
    PanelBase::Fields(v);
    v.Field("BtnSprites", BtnSprites);
}

void MusicPanel::Awake() {
    engine::Node* root = node();
    _topArea = root->Find("top");
    _bottomArea = root->Find("bottom");
    _btnLight = root->Find("top/light");
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        _btnTransforms[i] = root->Find(std::string("top/") + kButtons[i]);
        // A missing button leaves its entry empty; BtnSelect checks for that and skips its colour
        // and the light's move.
        if (!_btnTransforms[i]) spdlog::error("MusicPanel: \"top/{}\" is missing", kButtons[i]);
    }
    if (!_topArea || !_bottomArea || !_btnLight) spdlog::error("MusicPanel: \"top\", \"bottom\" or \"top/light\" is missing");
}

void MusicPanel::Init() {
    // The listener doubles as the mark that Init has run, so a second call does not connect the
    // taps again.
    if (_listener) return;
    _listener = std::make_unique<framework::EventListener>(this, true);
    for (std::size_t i = 0; i < _btnTransforms.size(); ++i)
        OnTapWithSound(_btnTransforms[i].get(), [this, i] { BtnSelect(kTables[i], static_cast<int>(i)); });
}

void MusicPanel::OnDestroy() {
    _lightTween.Kill();
    // The listener was given a pointer to this panel, so it is disposed before the panel goes
    // away.
    if (_listener) _listener->Dispose();
    _listener.reset();
}

void MusicPanel::HandleEvent(framework::EventID eventId, const framework::EventData& data) {
    if (eventId != framework::EventID::SetPanel) return;
    // An event naming another panel closes this one, so whoever switches tabs need not know which
    // was open.
    if (data.AsString().value_or("") == PanelName::MusicPanel)
        Open();
    else
        Close();
}

void MusicPanel::Open() {
    spdlog::info("{} 页面打开", PanelName::MusicPanel);
    node()->SetActive(true);
    ReportManager::Instance().ReportData(ReportEvent::Panel, PanelEvent::HomMusicPanel);
    // Choosing this tab while it is already open comes here again: the opening is reported, but
    // the page the player had chosen stays.
    if (_isInit) return;
    _isInit = true;
    SongCatalog& catalog = SongCatalog::Instance();
    // Sorted now, so that every list the tabs show is in the library's order.
    catalog.GetMusicTableByName(MusicTableName::myMusicTable);
    catalog.GetMusicTableByName(MusicTableName::allMusicTable);
    BtnSelect(kTables[0], 0);
}

void MusicPanel::Close() {
    // Further SetPanel events may arrive before the node is gone; they must not clear the slot
    // again, as it may by then hold a newer panel.
    if (_closing) return;
    _closing = true;
    spdlog::info("{} 页面关闭", PanelName::MusicPanel);
    if (HomeUIManager::HasInstance())
        HomeUIManager::Instance().ClearPanel(PanelName::MusicPanel);
    else
        node()->SetActive(false);
}

MusicScrollView* MusicPanel::page(int pageNum) const {
    // Null stands both for a number out of range and for a page that has not been built yet.
    if (pageNum < 0 || pageNum >= static_cast<int>(_pages.size())) return nullptr;
    engine::Node* n = _pages[pageNum].get();
    return n ? n->GetComponent<MusicScrollView>() : nullptr;
}

void MusicPanel::BtnSelect(std::string_view tableName, int pageNum) {
    // Tapping the button of the current page ends here, so nothing moves and no event is sent.
    if (pageNum == _currentPageNum || pageNum < 0 || pageNum >= static_cast<int>(_pages.size())) return;
    for (std::size_t i = 0; i < _btnTransforms.size(); ++i) {
        engine::Node* n = _btnTransforms[i].get();
        auto* image = n ? n->GetComponent<engine::ui::Image>() : nullptr;
        // Entry 1 is the chosen button's colour and entry 0 the others'; with fewer than two
        // entries the colours stay as they are.
        if (image && BtnSprites.size() >= 2) image->color = BtnSprites[static_cast<int>(i) == pageNum ? 1 : 0];
    }
    // Built on first use and given its table once; later visits find the same view in _pages.
    if (!_pages[pageNum] && _bottomArea) {
        engine::Node* fab = FabManager::Instance().GetFabByName(FolderLabel::UIFab, UIFabName::musicScrollView);
        engine::Node* made = fab->Instantiate(_bottomArea.get());
        made->SetName(std::string(tableName));
        _pages[pageNum] = made;
        if (auto* view = made->GetComponent<MusicScrollView>()) view->Init(tableName);
    }
    // The difference carries direction and distance: going from page 0 to 2 passes 2, from 2 to 1
    // passes -1. It needs the old page number, so _currentPageNum is updated only further down.
    if (MusicScrollView* view = page(pageNum)) view->ShowAction(pageNum - _currentPageNum);
    engine::Node* chosen = _btnTransforms[pageNum].get();
    engine::Node* light = _btnLight.get();
    auto* to = chosen ? chosen->GetComponent<engine::ui::RectTransform>() : nullptr;
    auto* lightRect = light ? light->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (to && lightRect) {
        _lightTween.Kill();
        _lightTween = tw::AnchorPosX(lightRect, to->anchoredPosition.x, kLightSeconds).SetEase(tw::Ease::OutCirc).SetLink(light);
    }
    // Updated before the notices, so a handler that selects this same page again returns at once.
    _currentPageNum = pageNum;
    framework::EventCenter& events = framework::EventCenter::Instance();
    events.Notice(framework::EventID::SelectMusicScrollView, std::string(tableName));
    events.Notice(framework::EventID::MusicBarCheckStatus);
}

}  // namespace lumo
