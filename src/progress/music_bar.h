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
#include "framework/core/event_data.h"
#include "framework/core/event_listener.h"
#include "music/song_catalog.h"

namespace engine::ui {
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace lumo {

class AudioVisualization2D;

// The payload of CheckPosition: the band of heights (canvas units, y up) in which song bars show.
struct MusicBarPosInform final : framework::EventRecord {
    float top = 0.0f;
    float bottom = 0.0f;
    MusicBarPosInform(float top_, float bottom_) : top(top_), bottom(bottom_) {}
};

// A song bar, on the music screen's lists and on the results screen: cover, title, singer,
// difficulty, stars and lock state; the song's preview with its spectrum; like, unlock for
// diamonds and start a run. Only one preview plays at a time: starting one first raises
// StopMusic, which every bar answers by stopping.
//
// Children: "songText", "singerText" (Text), "cdBg" (Image, the disc by difficulty), "CDImg"
// (Image, the cover), "stars" (star Images in order), "lockImg", "mask", "hot", "likeBtn" (with
// the icon "Image"), "startBtn", "coinUnlockBtn" (with a Text "diamondText"), "loadImg",
// "playBtn", "stopBtn", "audioBar" (an AudioVisualization2D), "bg" (an Image and a Button that
// plays the preview). Missing parts are left out.
class MusicBar final : public engine::Component, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(MusicBar)

    enum class MusicStatus { Load = 0, Play = 1, Stop = 2 };

    // Disc pictures for "easy", "normal" and "hard" (sprite addresses).
    std::vector<std::string> StyleImageList;
    // The like button's icon: [0] not liked, [1] liked (icon names).
    std::vector<std::string> LikeSpritesList{"heart-o", "heart"};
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
    // The like button: flips and stores the song's like.
    void LikeMusic();
    // The price button: spends the song's price (the add-diamonds screen when it is short), then
    // unlocks the song and shows it unlocked.
    void UnlockByDiamond();
    // The start button: a run of the song.
    void StartMusic();

    const std::string& musicId() const { return _musicId; }
    MusicStatus status() const { return _status; }
    bool isPlaying() const { return _isPlaying; }
    bool isLike() const { return _progress.isLike; }
    bool isUnlock() const { return _progress.isUnlock; }
    AudioVisualization2D* audioBar() const;

private:
    static constexpr std::array<framework::EventID, 3> kEvents{
        framework::EventID::StopMusic, framework::EventID::CheckPosition, framework::EventID::MusicBarCheckStatus};
    void FindParts();
    void SetStatus(MusicStatus status);
    void SetShown(const char* path, bool shown);
    // The buttons and marks of the lock state, and the like icon.
    void ShowButtons();
    void CheckPosition(const MusicBarPosInform& band);
    // The side in pixels the cover is asked for: as large as it is drawn.
    int CoverSide() const;

    engine::Weak<engine::ui::Text> _songText;
    engine::Weak<engine::ui::Text> _singerText;
    engine::Weak<engine::ui::Image> _cdBg;
    engine::Weak<engine::ui::Image> _cdImg;
    engine::Weak<engine::ui::Image> _bg;
    engine::Weak<engine::ui::Text> _likeIcon;
    engine::Weak<AudioVisualization2D> _audioBar;
    // The bar's own fading and placement, asked on every scrolled frame.
    engine::Weak<engine::ui::CanvasGroup> _group;
    engine::Weak<engine::ui::RectTransform> _rect;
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
