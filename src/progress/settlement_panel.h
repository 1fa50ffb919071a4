#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "framework/core/event_listener.h"
#include "music/song_catalog.h"
#include "panels/panel_base.h"

namespace engine {
class ParticleEmitter;
}
namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace lumo {

class MusicBar;

// The results of a run: the song, the score counting up, the share of the song run, stars and
// diamonds. It stores the song's progress as soon as it is shown, celebrates a new best score and
// offers replay, home, the recommended unlocked song, or the recommended locked song for diamonds.
//
// Nodes: "topArea/" songText, diamondText, scoreText (Text), hardImg (Image), progressBar/bar
// (filled Image), recordText, caidaiParticle, recordParticle, starList (the star nodes in order);
// "bottomArea/" nextBtn, retryBtn, backBtn, diamondNextBtn (with a Text "diamondText").
class SettlementPanel final : public PanelBase, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(SettlementPanel)

    static constexpr const char* kInterstitialScene = "结算页面";

    // Difficulty pictures for "easy", "normal" and "hard" (sprite addresses).
    std::vector<std::string> StyleImageList;
    std::vector<engine::Weak<engine::Node>> StarTransformsList;

    std::int32_t unlockDiamondNum = 0;

    // Stars for a score: 0.2, 0.4, 0.6, 0.8 and 0.9 of the chart's maximum earn 1 to 5. A chart
    // that can give no points earns none.
    static int StarCount(int score, int allScore);
    // Diamonds for a score: the share of the maximum times half the song's unlock price, or 100
    // for a song that costs at most 1. None when the chart can give no points.
    static int DiamondsWon(int score, int allScore, int unlockCost);

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

    // The four buttons' actions (after their sound).
    void Retry();
    void Back();
    void Next();
    void DiamondNext();

    int starNum() const { return _starNum; }
    int diamondsWon() const { return _diamondsWon; }
    bool recordFlag() const { return _recordFlag; }
    const std::string& unlockMusicId() const { return _unlockMusicId; }
    const std::vector<engine::Weak<MusicBar>>& songBars() const { return _songBars; }

private:
    static constexpr std::array<framework::EventID, 1> kEvents{framework::EventID::SetSettlementBtn};
    void ShowRecord();
    void AwardDiamonds();
    void MakeSongBar(const std::string& musicId, glm::vec2 at, float delay, bool play);
    void PlaceButtons(float y);

    SongInfo _musicItem;
    engine::Weak<engine::ui::Text> _songText, _diamondText, _scoreText, _recordText;
    engine::Weak<engine::ui::Image> _hardImg, _progressBar;
    engine::Weak<engine::ParticleEmitter> _caidaiParticle, _recordParticle;
    engine::Weak<engine::Node> _bottomArea;
    engine::Weak<engine::ui::Button> _nextBtn, _retryBtn, _backBtn, _diamondNextBtn;
    std::vector<engine::Weak<MusicBar>> _songBars;
    std::vector<engine::tween::Tween> _tweens;
    int _starNum = 0;
    int _diamondsWon = 0;
    bool _diamondsPending = false;
    std::string _unlockMusicId;
    bool _recordFlag = false;
    std::unique_ptr<framework::EventListener> _listener;
};

}  // namespace lumo
