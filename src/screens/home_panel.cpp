/*
 * Shows the current song on the home tab and starts runs. After Init, SetPanel events open or
 * close the panel, and SetMusicInform events bring the song to display. Opening schedules
 * PlayMusic, which keeps, replaces or restores the song depending on what is playing. Playback and
 * cover loading run as spawned tasks, so the panel can change or vanish while they wait. The id in
 * _currentMusicId ties these together: it is the song shown last, and a cover arriving for another
 * id is dropped.
 */
#include "screens/home_panel.h"

#include <exception>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <spdlog/spdlog.h>

#include "engine/scene/engine.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "music/music_manager.h"
#include "music/sound_manager.h"
#include "music/start_game.h"
#include "platform/report_manager.h"
#include "progress/data_manager.h"
#include "screens/home_ui_manager.h"
#include "screens/top_panel.h"
#include "shared/global_manager.h"
#include "shared/name_tables.h"

namespace lumo {

namespace {

bool IsUnlocked(const std::string& id) {
    try {
        const MusicItem& item = MusicManager::Instance().GetMusicItemById(id);
        return item.musicData && item.musicData->isUnlock;
    } catch (const std::out_of_range&) {
        return false;  // a song the catalogue does not hold is shown nowhere
    }
}

// Finds a child's component and logs it if absent. The result may be empty, so each use has to
// test it.
template <class T>
engine::Weak<T> Part(engine::Node* root, const char* path) {
    engine::Node* n = root->Find(path);
    T* c = n ? n->GetComponent<T>() : nullptr;
    if (!c) spdlog::error("HomePanel: \"{}\" is missing", path);
    return c;
}

}  // namespace

void HomePanel::Awake() {
    engine::Node* root = node();
    _songInform = root->Find("SongInform");
    if (!_songInform) spdlog::error("HomePanel: \"SongInform\" is missing");
    _record = root->Find("SongInform/cdBg");
    _cdImg = Part<engine::ui::RawImage>(root, "SongInform/cdBg/Mask/cdImg");
    _songNameText = Part<engine::ui::Text>(root, "SongInform/songNameText");
    _singerNameText = Part<engine::ui::Text>(root, "SongInform/singerNameText");
    _playBtn = Part<engine::ui::Button>(root, "playBtn");
    _changeBtn = Part<engine::ui::Button>(root, "changeBtn");
    if (auto* t = _songNameText.get()) t->text.clear();
    if (auto* t = _singerNameText.get()) t->text.clear();
    if (auto* cover = _cdImg.get()) cover->texture = nullptr;
}

void HomePanel::Init() {
    // A second call would add the click handlers again, and one tap would then start two runs or
    // change the song twice.
    if (_initialized) return;
    _initialized = true;
    _listener = std::make_unique<framework::EventListener>(this, true);
    if (auto* b = _playBtn.get())
        b->onClick.AddListener([this] {
            SoundManager::Instance().Play(SoundNames::Button);
            StartRun();
        });
    if (auto* b = _changeBtn.get())
        b->onClick.AddListener([this] {
            SoundManager::Instance().Play(SoundNames::Button);
            ReportManager::Instance().ReportData(ReportEvent::NormalClick, NormalClickEvent::Home_Change);
            ChangeMusic();
        });
    if (TopPanel::HasInstance()) TopPanel::Instance().SetTopStatusTransformActive(true);
    // PlayMusic does nothing but stop the record while this is off.
    MusicManager::Instance().AutoPlayMusic = true;
}

// There is no listener if Init never ran, hence the test.
void HomePanel::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
}

void HomePanel::HandleEvent(framework::EventID eventId, const framework::EventData& data) {
    // Data that holds no string reads as empty text: SetPanel then closes the tab, and
    // SetMusicInform ignores it.
    const std::string_view value = data.AsString().value_or("");
    if (eventId == framework::EventID::SetPanel) {
        if (value == PanelName::HomePanel)
            Open();
        else
            Close();
    } else if (eventId == framework::EventID::SetMusicInform) {
        SetMusicInform(std::string(value));
    }
}

void HomePanel::Open() {
    node()->SetActive(true);
    ++_openCount;
    ReportManager::Instance().ReportData(ReportEvent::Panel, PanelEvent::HomePanel);
    engine::Weak<HomePanel> self(this);
    // The weak handle covers a panel destroyed during the delay.
    WaitFixedUpdateTimeToDo(kSongCheckDelay, [self] {
        if (self) self->PlayMusic();
    });
    if (HomeUIManager::HasInstance()) {
        HomeUIManager& home = HomeUIManager::Instance();
        home.Set3DCameraLocalPos(kCameraPosition.x, kCameraPosition.y, kCameraPosition.z, kCameraSeconds);
        const UserData& user = DataManager::Instance().UserData;
        // Applied on each opening, so a role or skin changed while another tab was open is picked
        // up here.
        home.SetSkin(user.roleNum, user.skinNum);
    }
}

void HomePanel::Close() { node()->SetActive(false); }

void HomePanel::PlayMusic() {
    MusicManager& library = MusicManager::Instance();
    if (!library.AutoPlayMusic) {
        SetSpin(false);
        return;
    }
    const GlobalManager& global = GlobalManager::Instance();
    const std::string playing = global.PlayingMusicId;
    // A song already playing is not enough: while this panel has shown none yet, a new one is
    // chosen too.
    if (playing.empty() || _currentMusicId.empty()) {
        ChangeMusic();
    } else if (IsUnlocked(playing)) {
        SetMusicInform(playing);
        // The id can be set while no sound is running; the song is shown first and then another is
        // started.
        if (!global.MusicIsPlaying) ChangeMusic();
    } else {
        // The playing song is locked or not in the catalogue, so the one this panel showed last is
        // played again.
        engine::Spawn(PlayAndLog(_currentMusicId));
    }
}

// Starts playback only. The title and cover change when SetMusicInform is called; with no songs to
// offer, everything stays as it was.
void HomePanel::ChangeMusic() {
    const std::vector<std::string> songs = MusicManager::Instance().GetSettlementMusic(true);
    if (songs.empty()) return;
    engine::Spawn(PlayAndLog(songs.front()));
}

// Takes the id by value because the task can outlive the caller's string, such as the local list
// in ChangeMusic. Failures end in the log, as nobody awaits the spawned task; an engine stop ends
// it quietly.
engine::Task<void> HomePanel::PlayAndLog(std::string id) {
    try {
        co_await MusicManager::Instance().PlayMusic(id);
    } catch (const engine::EngineStopped&) {
        co_return;
    } catch (const std::exception& e) {
        spdlog::error("home: song {} does not play: {}", id, e.what());
    }
}

void HomePanel::SetMusicInform(const std::string& id) {
    // An empty, unknown or locked id leaves the previous song on display and the spin as it was.
    if (id.empty() || !IsUnlocked(id)) return;
    if (engine::Node* area = _songInform.get()) area->SetActive(true);
    const bool changed = id != _currentMusicId;
    // Must be set before ShowCover is spawned, since that task compares its own id with this one
    // when the cover arrives.
    _currentMusicId = id;
    const MusicItem& item = MusicManager::Instance().GetMusicItemById(id);
    if (auto* t = _songNameText.get()) t->text = item.musicName;
    if (auto* t = _singerNameText.get()) t->text = item.singerName;
    if (changed) {
        // Clears the old cover so that it does not stand beside the new title while loading, or
        // for good if loading fails.
        if (auto* cover = _cdImg.get()) cover->texture = nullptr;
        engine::Spawn(ShowCover(engine::Weak<HomePanel>(this), id));
    }
    SetSpin(true);
}

// Static with a weak handle, so the waiting task never relies on a live panel; it has to test the
// handle again after the wait.
engine::Task<void> HomePanel::ShowCover(engine::Weak<HomePanel> self, std::string id) {
    std::shared_ptr<engine::Texture> cover;
    try {
        // At the size the record shows it: a full-size cover alone would fill the cover cache, and
        // the song list's covers would push it out to be decoded again on the way back.
        const engine::ui::RawImage* image = self ? self->_cdImg.get() : nullptr;
        const int side = image ? engine::ui::DrawnPixelSide(*image->node()) : 0;
        cover = co_await MusicManager::Instance().GetCdCover(id, side);
    } catch (const engine::EngineStopped&) {
        co_return;
    } catch (const std::exception& e) {
        spdlog::warn("home: no cover for song {}: {}", id, e.what());
        co_return;
    }
    // The panel may have gone, or moved on to another song, while the cover came.
    if (!self || self->_currentMusicId != id || !cover) co_return;
    if (auto* image = self->_cdImg.get()) image->texture = cover;
}

void HomePanel::SetSpin(bool on) { _spinning = on; }

void HomePanel::Update() {
    PanelBase::Update();
    engine::Node* record = _record.get();
    if (!_spinning || !record) return;
    // At 36 degrees a second, a frame of 0.02 s turns the record by -0.72 degrees, and a full turn
    // takes 10 s whatever the frame rate.
    const float step = -kSpinDegreesPerSecond * engine::Time::deltaTime();  // clockwise
    record->SetLocalRotation(record->localRotation() * glm::angleAxis(glm::radians(step), glm::vec3(0, 0, 1)));
}

std::string HomePanel::PlayTarget() {
    const std::string& playing = GlobalManager::Instance().PlayingMusicId;
    if (!playing.empty()) return playing;
    MusicManager& library = MusicManager::Instance();
    try {
        // The lookup doubles as a test that the song exists: it throws when the catalogue lacks
        // it, and the empty catch lets the search go on to the unlocked songs.
        return library.GetMusicItemById("1").musicId;
    } catch (const std::out_of_range&) {
    }
    const std::vector<std::string> unlocked = library.GetMusicByStatus(MusicStatus{.isUnlock = true});
    return unlocked.empty() ? std::string() : unlocked.front();
}

void HomePanel::StartRun() {
    const std::string song = PlayTarget();
    // Has to come before the report below, whose lookup of the song's name throws for an id the
    // catalogue does not hold.
    if (song.empty()) {
        spdlog::warn("home: no song to start");
        return;
    }
    ReportManager::Instance().ReportData(ReportEvent::NormalClick, NormalClickEvent::Home_Start,
                                         MusicManager::Instance().GetMusicItemById(song).musicName);
    StartGame(song);
}

}  // namespace lumo
