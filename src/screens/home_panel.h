#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>

#include <glm/glm.hpp>

#include "engine/async/task.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/event_listener.h"
#include "panels/home_tab.h"
#include "panels/panel_base.h"

namespace engine::ui {
class Button;
class RawImage;
class Text;
}  // namespace engine::ui

namespace lumo {

// The home tab: the song now playing as a turning record with its title and singer, a play
// button that starts a run with it and a change button that plays another song.
//
// Children: "SongInform" with "cdBg" (the record, which turns), "cdBg/Mask/cdImg" (a RawImage: the
// cover), "songNameText" and "singerNameText"; "playBtn" and "changeBtn".
class HomePanel final : public PanelBase, public HomeTab, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(HomePanel)

    static constexpr float kSongCheckDelay = 0.2f;
    static constexpr glm::vec3 kCameraPosition{1.4f, 4.0f, -10.0f};
    static constexpr float kCameraSeconds = 0.5f;
    static constexpr float kSpinDegreesPerSecond = 36.0f;

    engine::Weak<engine::Node> _songInform;
    engine::Weak<engine::ui::Button> _playBtn;
    engine::Weak<engine::ui::Button> _changeBtn;
    engine::Weak<engine::ui::RawImage> _cdImg;
    engine::Weak<engine::ui::Text> _songNameText;
    engine::Weak<engine::ui::Text> _singerNameText;
    std::string _currentMusicId;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Init() override;
    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

    // The song check, 0.2 s after the tab opens: keeps the playing song shown, or plays another.
    void PlayMusic();
    // Plays the first song of the library's recommendation list of unlocked songs.
    void ChangeMusic();
    // Shows an unlocked song's title, singer and cover and turns the record; locked songs are
    // never shown here.
    void SetMusicInform(const std::string& id);
    // The play button: a run of the song playing ("1" when none is, see PlayTarget).
    void StartRun();
    // The song the play button starts now: the one playing, else the song "1", else (a catalogue
    // without one) the first unlocked song in table order; empty when there is none.
    static std::string PlayTarget();

    int openCount() const { return _openCount; }
    bool spinning() const { return _spinning; }

private:
    void Open();
    void Close();
    void SetSpin(bool on);
    static engine::Task<void> PlayAndLog(std::string id);
    static engine::Task<void> ShowCover(engine::Weak<HomePanel> self, std::string id);

    static constexpr std::array<framework::EventID, 2> kEvents{framework::EventID::SetPanel,
                                                               framework::EventID::SetMusicInform};
    std::unique_ptr<framework::EventListener> _listener;
    engine::Weak<engine::Node> _record;
    bool _spinning = false;
    bool _initialized = false;
    int _openCount = 0;
};

}  // namespace lumo
