#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/event_listener.h"
#include "music/song_catalog.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace lumo {

// A song bar as the results screen shows its recommended songs: cover, title, singer,
// difficulty, stars and lock state, and the song's preview. Only one preview plays at a time:
// starting one first raises StopMusic, which every bar answers by stopping.
//
// Children: "songText", "singerText" (Text), "cdBg" (Image, the disc by difficulty), "CDImg"
// (Image, the cover), "stars" (star Images in order), "lockImg", "mask", "likeBtn", "startBtn",
// "coinUnlockBtn" (with a Text "diamondText"), "loadImg", "playBtn", "stopBtn", "bg" (an Image
// and a Button that plays the preview). Missing parts are left out.
class SongBar final : public engine::Component, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(SongBar)

    enum class MusicStatus { Load = 0, Play = 1, Stop = 2 };

    // Disc pictures for "easy", "normal" and "hard" (sprite addresses).
    std::vector<std::string> StyleImageList;
    static constexpr glm::vec4 kStarOff{0.0f, 0.0f, 0.0f, 200.0f / 255.0f};
    static constexpr glm::vec4 kStarOn{254.0f / 255.0f, 241.0f / 255.0f, 101.0f / 255.0f, 1.0f};

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;

    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

    // Shows the song; `panelName` "SettlementPanel" leaves the buying and starting to that screen.
    void Init(std::string_view musicId, std::string_view panelName);
    // Starts the song's preview (nothing while it already plays). Once it plays, raises
    // SetSettlementBtn with the price to unlock the song (0 when it is unlocked).
    void PlayMusic();
    void StopMusic();

    const std::string& musicId() const { return _musicId; }
    MusicStatus status() const { return _status; }
    bool isPlaying() const { return _isPlaying; }

private:
    static constexpr std::array<framework::EventID, 1> kEvents{framework::EventID::StopMusic};
    void FindParts();
    void SetStatus(MusicStatus status);
    void SetShown(const char* path, bool shown);

    engine::Weak<engine::ui::Text> _songText;
    engine::Weak<engine::ui::Text> _singerText;
    engine::Weak<engine::ui::Image> _cdBg;
    engine::Weak<engine::ui::Image> _cdImg;
    engine::Weak<engine::ui::Image> _bg;
    std::vector<engine::Weak<engine::ui::Image>> _stars;
    SongInfo _musicItem;
    SongProgress _progress;
    std::string _musicId;
    std::string _panelName;
    MusicStatus _status = MusicStatus::Stop;
    bool _isPlaying = false;
    bool _partsFound = false;
    std::unique_ptr<framework::EventListener> _listener;
};

}  // namespace lumo
