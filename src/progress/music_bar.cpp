/*
 * Shows one song's catalogue data and stored progress on a bar that can be given another song
 * later, and turns taps into preview, like, unlock and start actions. Init fills the bar, then
 * ShowButtons draws the lock and like state from _progress while SetStatus draws the preview
 * state. Covers, previews and purchases finish later, so their callbacks hold a weak reference and
 * the song's id, and leave the bar alone when it is gone or shows another song. GlobalManager's
 * PlayingMusicId, shared by the bars, tells which song holds the preview.
 */
#include "progress/music_bar.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/scene/fields.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/core/event_center.h"
#include "music/audio_manager.h"
#include "music/audio_visualization_2d.h"
#include "music/music_manager.h"
#include "music/sound_manager.h"
#include "music/start_game.h"
#include "platform/report_manager.h"
#include "progress/diamond_manager.h"
#include "shared/global_manager.h"
#include "shared/name_tables.h"

namespace lumo {

namespace {
constexpr glm::vec3 kBarColour{0x70 / 255.0f, 0x68 / 255.0f, 0xDD / 255.0f};
}

void MusicBar::Fields(engine::FieldVisitor& v) {
    v.Field("StyleImageList", StyleImageList);
    v.Field("LikeSpritesList", LikeSpritesList);
}

// Called from both Awake and Init, so the order of those two does not matter. The flag also keeps
// the tap handlers from being attached a second time when the bar is reused.
void MusicBar::FindParts() {
    if (_partsFound) return;
    _partsFound = true;
    // The second parameter only lets the compiler deduce T; the null pointers passed for it are
    // never read.
    auto find = [this]<class T>(const char* path, T*) -> T* {
        engine::Node* n = node()->Find(path);
        return n ? n->GetComponent<T>() : nullptr;
    };
    _songText = find("songText", static_cast<engine::ui::Text*>(nullptr));
    _singerText = find("singerText", static_cast<engine::ui::Text*>(nullptr));
    _cdBg = find("cdBg", static_cast<engine::ui::Image*>(nullptr));
    _cdImg = find("CDImg", static_cast<engine::ui::Image*>(nullptr));
    _bg = find("bg", static_cast<engine::ui::Image*>(nullptr));
    _likeIcon = find("likeBtn/Image", static_cast<engine::ui::Text*>(nullptr));
    _audioBar = find("audioBar", static_cast<AudioVisualization2D*>(nullptr));
    // Children without an Image are skipped, so an index in _stars counts star images, not child
    // nodes.
    _stars.clear();
    if (engine::Node* stars = node()->Find("stars"))
        for (std::size_t i = 0; i < stars->childCount(); ++i)
            if (auto* star = stars->child(i)->GetComponent<engine::ui::Image>()) _stars.emplace_back(star);
    auto hook = [this](const char* path, void (MusicBar::*action)()) {
        OnTapWithSound(node()->Find(path), [this, action] { (this->*action)(); });
    };
    hook("bg", &MusicBar::PlayMusic);
    hook("playBtn", &MusicBar::PlayMusic);
    hook("stopBtn", &MusicBar::StopMusic);
    hook("likeBtn", &MusicBar::LikeMusic);
    hook("coinUnlockBtn", &MusicBar::UnlockByDiamond);
    hook("startBtn", &MusicBar::StartMusic);
}

void MusicBar::Awake() {
    _listener = std::make_unique<framework::EventListener>(this, true);
    FindParts();
}

void MusicBar::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
}

void MusicBar::HandleEvent(framework::EventID eventId, const framework::EventData& data) {
    switch (eventId) {
        case framework::EventID::StopMusic: StopMusic(); break;
        case framework::EventID::CheckPosition:
            // A payload of another type gives null and the event is ignored.
            if (const auto* band = data.AsRecord<MusicBarPosInform>()) CheckPosition(*band);
            break;
        case framework::EventID::MusicBarCheckStatus:
            // A tab shown again: the song may have been liked or bought on another tab meanwhile.
            if (!_musicId.empty()) {
                // _progress is a copy, so changes made through another bar show here only after it
                // is read again.
                _progress = SongCatalog::Instance().GetMusicData(_musicId);
                ShowButtons();
            }
            break;
        default: break;
    }
}

AudioVisualization2D* MusicBar::audioBar() const { return _audioBar.get(); }

int MusicBar::CoverSide() const {
    auto* cover = _cdImg.get();
    return cover ? engine::ui::DrawnPixelSide(*cover->node()) : 0;
}

void MusicBar::SetShown(const char* path, bool shown) {
    if (engine::Node* n = node()->Find(path)) n->SetActive(shown);
}

// May be called again on the same bar to show another song, so whatever depends on the song is set
// anew here.
void MusicBar::Init(std::string_view musicId, std::string_view panelName) {
    FindParts();
    _musicId = std::string(musicId);
    _panelName = std::string(panelName);
    _isPlaying = false;
    // The spectrum is tied to the music source once. If AudioManager does not exist yet, a later
    // Init tries again.
    if (auto* spectrum = _audioBar.get(); spectrum && !spectrum->isInit() && AudioManager::HasInstance())
        spectrum->Init(AudioManager::Instance().MusicAudioSource);
    SongCatalog& catalog = SongCatalog::Instance();
    _musicItem = catalog.GetMusicItemById(musicId);
    _progress = catalog.GetMusicData(musicId);

    if (auto* t = _songText.get()) t->text = _musicItem.musicName;
    if (auto* t = _singerText.get()) t->text = _musicItem.singerName;
    // An unknown style gives -1, which leaves the disc's sprite as it is, as does a StyleImageList
    // too short for the index.
    const int style = _musicItem.style == "easy" ? 0 : _musicItem.style == "normal" ? 1 : _musicItem.style == "hard" ? 2 : -1;
    if (auto* disc = _cdBg.get(); disc && style >= 0 && style < static_cast<int>(StyleImageList.size()))
        disc->sprite = StyleImageList[style];
    SetShown("hot", _musicItem.hot);
    engine::Weak<MusicBar> self(this);
    // The callbacks need their own copy: musicId is only a view, and _musicId changes when the bar
    // is reused.
    const std::string id = _musicId;
    if (auto* cover = _cdImg.get()) cover->texture = nullptr;  // a reused bar drops the last song's cover
    // A bar scrolled on to another song no longer wants this one's cover.
    auto wanted = [self, id] { return self && self->_musicId == id; };
    // The id is tested again on arrival because the bar may have changed songs since the request.
    // A null picture leaves the cover without a texture.
    catalog.GetCdCover(musicId, CoverSide(), wanted, [self, id](std::shared_ptr<const engine::Texture> picture) {
        if (!self || self->_musicId != id || !picture) return;
        if (auto* cover = self->_cdImg.get()) cover->texture = std::move(picture);
    });

    ShowButtons();
    // With starNum 2 and three stars, indexes 0 and 1 get kStarOn and index 2 gets kStarOff.
    for (std::size_t i = 0; i < _stars.size(); ++i)
        if (auto* star = _stars[i].get()) star->color = static_cast<int>(i) < _progress.starNum ? kStarOn : kStarOff;

    // Stop clears what the previous song left, including a loading mark. A bar whose song holds
    // the preview then goes straight to Play.
    SetStatus(MusicStatus::Stop);
    if (GlobalManager::Instance().PlayingMusicId == _musicId) SetStatus(MusicStatus::Play);
}

// Works from _progress and _musicItem alone, so callers update those first. It can be repeated at
// will.
void MusicBar::ShowButtons() {
    const bool locked = !_progress.isUnlock;
    SetShown("coinUnlockBtn", locked);
    SetShown("lockImg", locked);
    SetShown("mask", locked);
    SetShown("likeBtn", !locked);
    SetShown("startBtn", !locked);
    if (engine::Node* n = node()->Find("coinUnlockBtn/diamondText"))
        if (auto* t = n->GetComponent<engine::ui::Text>()) t->text = std::to_string(_musicItem.unlockCost);
    if (auto* like = _likeIcon.get(); like && LikeSpritesList.size() >= 2)
        like->icon = LikeSpritesList[_progress.isLike ? 1 : 0];
    // Has to come after the general rules above, which would otherwise show the price or start
    // button again on the results screen.
    if (_panelName == PanelName::SettlementPanel) {
        if (engine::Node* lock = node()->Find("lockImg")) {
            if (auto* r = lock->GetComponent<engine::ui::RectTransform>()) r->anchoredPosition = {420.0f, 0.0f};
            lock->SetLocalScale(glm::vec3(1.5f));
        }
        if (engine::Node* like = node()->Find("likeBtn")) {
            if (auto* r = like->GetComponent<engine::ui::RectTransform>()) r->anchoredPosition = {420.0f, 0.0f};
            if (engine::Node* img = like->Find("Image")) img->SetLocalScale(glm::vec3(1.2f));
        }
        SetShown("coinUnlockBtn", false);
        SetShown("startBtn", false);
    }
}

// Load returns early and leaves the background colour and _isPlaying untouched. Otherwise the
// background is opaque while playing and at one third alpha when stopped.
void MusicBar::SetStatus(MusicStatus status) {
    _status = status;
    SetShown("loadImg", status == MusicStatus::Load);
    if (status == MusicStatus::Load) {
        SetShown("playBtn", false);
        SetShown("stopBtn", false);
        if (auto* spectrum = _audioBar.get()) spectrum->startFlag = false;
        SetShown("audioBar", false);
        return;
    }
    const bool playing = status == MusicStatus::Play;
    SetShown("playBtn", !playing);
    SetShown("stopBtn", playing);
    if (auto* spectrum = _audioBar.get()) spectrum->startFlag = playing;
    SetShown("audioBar", playing);
    if (auto* bg = _bg.get()) bg->color = glm::vec4(kBarColour, playing ? 1.0f : 1.0f / 3.0f);
    _isPlaying = playing;
}

void MusicBar::PlayMusic() {
    if (_isPlaying || _musicId.empty()) return;
    // Raised before this bar changes its own state: it listens to StopMusic too, and its handler
    // would put Stop over a Load set earlier.
    framework::EventCenter::Instance().Notice(framework::EventID::StopMusic);
    SongCatalog& catalog = SongCatalog::Instance();
    // Only a song the catalogue does not have yet shows the loading mark; one already there goes
    // from Stop to Play.
    if (!catalog.CheckMusicExist(_musicId)) SetStatus(MusicStatus::Load);
    // Set before the catalogue is asked to play, because the callback compares against it and
    // would otherwise drop its own song.
    GlobalManager::Instance().PlayingMusicId = _musicId;
    engine::Weak<MusicBar> self(this);
    const std::string id = _musicId;
    catalog.PlayMusic(id, [self, id] {
        // Another bar tapped while this song loaded took the preview over.
        if (!self || self->_musicId != id || GlobalManager::Instance().PlayingMusicId != id) return;
        self->SetStatus(MusicStatus::Play);
        // A locked song with unlockCost 300 sends 300; an unlocked one sends 0.
        const std::int32_t price = self->_progress.isUnlock ? 0 : self->_musicItem.unlockCost;
        framework::EventCenter::Instance().Notice(framework::EventID::SetSettlementBtn, price);
    });
}

// Serves both the stop button and the StopMusic event, so one event makes each listening bar ask
// the catalogue to stop.
void MusicBar::StopMusic() {
    SongCatalog::Instance().StopMusic();
    if (MusicManager::HasInstance()) MusicManager::Instance().AutoPlayMusic = false;
    SetStatus(MusicStatus::Stop);
}

void MusicBar::LikeMusic() {
    if (_musicId.empty()) return;
    // The local copy is flipped first, so the value stored and the icon drawn below are both the
    // new one.
    _progress.isLike = !_progress.isLike;
    SongCatalog::Instance().SetLikeMusic(_musicId, _progress.isLike);
    ShowButtons();
}

// isUnlock turns true only in the callback. Until then the touch block of ReduceDiamond keeps a
// second tap from paying again.
void MusicBar::UnlockByDiamond() {
    if (_musicId.empty() || _progress.isUnlock) return;
    const bool results = _panelName == PanelName::SettlementPanel;
    ReportManager::Instance().ReportData(
        ReportEvent::NormalClick,
        results ? NormalClickEvent::Settlement_DiamondUnlock : NormalClickEvent::MusicBar_UnlockByDiamond,
        std::string_view(_musicItem.musicName));
    // If the button is missing, the icons fly to the bar itself; with a null target ReduceDiamond
    // would run the callback at once.
    engine::Node* target = node()->Find("coinUnlockBtn");
    engine::Weak<MusicBar> self(this);
    const std::string id = _musicId;
    DiamondManager::Instance().ReduceDiamond(
        _musicItem.unlockCost,
        [self, id] {
            // Comes before the test of the bar, so a paid song is unlocked even when the bar has
            // gone. With too few diamonds this callback never runs and the song stays locked.
            SongCatalog::Instance().UnlockMusic(id);
            // The bar may show another song by now (scrolled away and reused): only the record.
            if (!self || self->_musicId != id) return;
            self->_progress.isUnlock = true;
            self->ShowButtons();
        },
        target ? target : node());
}

// Does not test the lock itself; it relies on ShowButtons hiding startBtn while the song is
// locked.
void MusicBar::StartMusic() {
    if (_musicId.empty()) return;
    const bool results = _panelName == PanelName::SettlementPanel;
    ReportManager::Instance().ReportData(
        ReportEvent::NormalClick,
        results ? NormalClickEvent::Settlement_StartLockMusic : NormalClickEvent::MusicBar_Start,
        std::string_view(_musicItem.musicName));
    StartGame(_musicId);
}

// Both edges count as inside: for a band from -300 to 500, a height of 500 shows the bar and 501
// hides it. Only the alpha changes, so the bar stays active and goes on receiving events.
void MusicBar::CheckPosition(const MusicBarPosInform& band) {
    // Looked up on first use and kept; while a component is missing, the search repeats at the
    // next event and the alpha stays as it was.
    if (!_group) _group = node()->GetComponent<engine::ui::CanvasGroup>();
    if (!_rect) _rect = node()->GetComponent<engine::ui::RectTransform>();
    auto* group = _group.get();
    auto* rect = _rect.get();
    if (!group || !rect) return;
    const float height = rect->frame().origin.y;
    group->alpha = height >= band.bottom && height <= band.top ? 1.0f : 0.0f;
}

}  // namespace lumo
