/*
 * Shows one song as a bar with its cover, stars and lock state, and plays or stops its music. Init
 * fills the bar from SongCatalog and may be called again to reuse it for another song. PlayMusic
 * first sends StopMusic to all listening bars, then records its song in GlobalManager and waits
 * for the catalog's callback before showing the playing state. Callbacks that arrive late compare
 * the song id they were started for with the bar's present one.
 */
#include "progress/song_bar.h"

#include <spdlog/spdlog.h>

#include "engine/scene/fields.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/core/event_center.h"
#include "music/sound_manager.h"
#include "shared/global_manager.h"

namespace lumo {

namespace {
// Channel bytes scaled to the range 0 to 1, so 0x70 is 112 / 255, about 0.44. SetStatus adds the
// alpha.
constexpr glm::vec3 kBarColour{0x70 / 255.0f, 0x68 / 255.0f, 0xDD / 255.0f};
}

void SongBar::Fields(engine::FieldVisitor& v) { v.Field("StyleImageList", StyleImageList); }

void SongBar::FindParts() {
    // Awake and Init both call this, and whichever comes first does the work. A second pass would
    // add the button listeners again, and one tap would then act twice.
    if (_partsFound) return;
    _partsFound = true;
    auto image = [this](const char* path) -> engine::ui::Image* {
        engine::Node* n = node()->Find(path);
        return n ? n->GetComponent<engine::ui::Image>() : nullptr;
    };
    auto text = [this](const char* path) -> engine::ui::Text* {
        engine::Node* n = node()->Find(path);
        return n ? n->GetComponent<engine::ui::Text>() : nullptr;
    };
    _songText = text("songText");
    _singerText = text("singerText");
    _cdBg = image("cdBg");
    _cdImg = image("CDImg");
    _bg = image("bg");
    _stars.clear();
    // Children without an Image are left out, so positions in _stars count star images and not
    // child nodes.
    if (engine::Node* stars = node()->Find("stars"))
        for (std::size_t i = 0; i < stars->childCount(); ++i)
            if (auto* star = stars->child(i)->GetComponent<engine::ui::Image>()) _stars.emplace_back(star);
    auto hook = [this](const char* path, auto action) {
        engine::Node* n = node()->Find(path);
        if (auto* b = n ? n->GetComponent<engine::ui::Button>() : nullptr)
            b->onClick.AddListener([this, action] {
                SoundManager::Instance().Play(SoundNames::Button);
                (this->*action)();
            });
    };
    // The background plays too. A tap on it while the song is playing does nothing, because
    // PlayMusic returns early.
    hook("bg", &SongBar::PlayMusic);
    hook("playBtn", &SongBar::PlayMusic);
    hook("stopBtn", &SongBar::StopMusic);
}

void SongBar::Awake() {
    _listener = std::make_unique<framework::EventListener>(this, true);
    FindParts();
}

void SongBar::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
}

// The bar that sends StopMusic receives it as well, which matters for the order of steps in
// PlayMusic.
void SongBar::HandleEvent(framework::EventID eventId, const framework::EventData&) {
    if (eventId == framework::EventID::StopMusic) StopMusic();
}

// A path that is not in the template is skipped without a message.
void SongBar::SetShown(const char* path, bool shown) {
    if (engine::Node* n = node()->Find(path)) n->SetActive(shown);
}

void SongBar::Init(std::string_view musicId, std::string_view panelName) {
    FindParts();
    _musicId = std::string(musicId);
    _panelName = std::string(panelName);
    _isPlaying = false;
    SongCatalog& catalog = SongCatalog::Instance();
    _musicItem = catalog.GetMusicItemById(musicId);
    _progress = catalog.GetMusicData(musicId);

    if (auto* t = _songText.get()) t->text = _musicItem.musicName;
    if (auto* t = _singerText.get()) t->text = _musicItem.singerName;
    const int style = _musicItem.style == "easy" ? 0 : _musicItem.style == "normal" ? 1 : _musicItem.style == "hard" ? 2 : -1;
    if (auto* disc = _cdBg.get(); disc && style >= 0 && style < static_cast<int>(StyleImageList.size()))
        disc->sprite = StyleImageList[style];
    SetShown("hot", _musicItem.hot);
    engine::Weak<SongBar> self(this);
    const std::string id = _musicId;
    if (auto* cover = _cdImg.get()) cover->texture = nullptr;  // a reused bar drops the last song's cover
    // The picture may arrive after the bar has been destroyed or given another song. If Init ran
    // for song A and then for B, A's late cover fails the id test and is dropped.
    catalog.GetCdCover(musicId, [self, id](std::shared_ptr<const engine::Texture> picture) {
        if (!self || self->_musicId != id || !picture) return;
        if (auto* cover = self->_cdImg.get()) cover->texture = std::move(picture);
    });

    const bool locked = !_progress.isUnlock;
    SetShown("coinUnlockBtn", locked);
    SetShown("lockImg", locked);
    SetShown("mask", locked);
    SetShown("likeBtn", !locked);
    SetShown("startBtn", !locked);
    if (engine::Node* n = node()->Find("coinUnlockBtn/diamondText"))
        if (auto* t = n->GetComponent<engine::ui::Text>()) t->text = std::to_string(_musicItem.unlockCost);
    // This has to follow the general lock settings above, which would otherwise show the unlock
    // and start buttons again. On the results screen the panel's own buttons do that work.
    if (_panelName == "SettlementPanel") {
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
    // With starNum 3 the stars 0, 1 and 2 are lit and the rest are dimmed.
    for (std::size_t i = 0; i < _stars.size(); ++i)
        if (auto* star = _stars[i].get()) star->color = static_cast<int>(i) < _progress.starNum ? kStarOn : kStarOff;

    // Only the look is set here and no sound is started. A bar made for the song that is already
    // playing ends up in the playing state.
    SetStatus(MusicStatus::Stop);
    if (GlobalManager::Instance().PlayingMusicId == _musicId) SetStatus(MusicStatus::Play);
}

void SongBar::SetStatus(MusicStatus status) {
    _status = status;
    SetShown("loadImg", status == MusicStatus::Load);
    // Loading hides both buttons and returns early, leaving the background colour and _isPlaying
    // as they were.
    if (status == MusicStatus::Load) {
        SetShown("playBtn", false);
        SetShown("stopBtn", false);
        SetShown("audioBar", false);
        return;
    }
    const bool playing = status == MusicStatus::Play;
    SetShown("playBtn", !playing);
    SetShown("stopBtn", playing);
    SetShown("audioBar", playing);
    if (auto* bg = _bg.get()) bg->color = glm::vec4(kBarColour, playing ? 1.0f : 1.0f / 3.0f);
    _isPlaying = playing;
}

void SongBar::PlayMusic() {
    if (_isPlaying || _musicId.empty()) return;
    // Sent before the new status and id are set. This bar listens too, and its own StopMusic would
    // turn a loading state back into a stopped one.
    framework::EventCenter::Instance().Notice(framework::EventID::StopMusic);
    SongCatalog& catalog = SongCatalog::Instance();
    if (!catalog.CheckMusicExist(_musicId)) SetStatus(MusicStatus::Load);
    GlobalManager::Instance().PlayingMusicId = _musicId;
    engine::Weak<SongBar> self(this);
    const std::string id = _musicId;
    catalog.PlayMusic(id, [self, id] {
        // Nothing changes if the bar is gone, has been given another song, or a different song has
        // been chosen since.
        if (!self || self->_musicId != id || GlobalManager::Instance().PlayingMusicId != id) return;
        self->SetStatus(MusicStatus::Play);
        // A locked song reports its price and an unlocked one 0, and SettlementPanel picks its
        // next button by this number.
        const std::int32_t price = self->_progress.isUnlock ? 0 : self->_musicItem.unlockCost;
        framework::EventCenter::Instance().Notice(framework::EventID::SetSettlementBtn, price);
    });
}

// Reached from the stop button and from the event, so it also runs on bars that are not playing.
void SongBar::StopMusic() {
    SongCatalog::Instance().StopMusic();
    SetStatus(MusicStatus::Stop);
}

}  // namespace lumo
