/*
 * Fills the results screen from the finished run, stores the song's progress and pays the diamonds
 * won. Awake finds the nodes and hooks the buttons, and OnEnable rebuilds everything else from
 * RunState and SongCatalog on each showing. The counters started there end in ShowRecord and
 * AwardDiamonds, and OnDisable also calls AwardDiamonds in case the count was cut short. The song
 * bars made here report back through the SetSettlementBtn event, which decides whether the plain
 * or the diamond next button is shown.
 */
#include "progress/settlement_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/render/particle_emitter.h"
#include "engine/scene/fields.h"
#include "engine/scene/engine.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "music/download_manager.h"
#include "progress/diamond_manager.h"
#include "music/sound_manager.h"
#include "platform/ad_manager.h"
#include "platform/report_manager.h"
#include "progress/song_bar.h"
#include "shared/run_state.h"
#include "shared/global_manager.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "music/start_game.h"
#include "panels/panel_manager.h"

namespace lumo {

namespace tw = engine::tween;

namespace {

// Returns null and logs when the node or its component is missing. Callers keep the result in a
// weak reference and test it before use, so a missing part loses its own display or button and the
// rest of the panel still works.
template <class T>
T* Part(engine::Node* root, const char* path) {
    engine::Node* n = root->Find(path);
    auto* part = n ? n->GetComponent<T>() : nullptr;
    if (!part) spdlog::error("SettlementPanel: \"{}\" is missing or of the wrong kind", path);
    return part;
}

void SetShown(engine::ui::Button* button, bool shown) {
    if (button) button->node()->SetActive(shown);
}

}  // namespace

// The thresholds are tested from the top down, so the first match is the highest star count
// earned. For a maximum of 1000, a score of 650 gives 0.65 and 3 stars, and 900 gives 5 because
// the limits are inclusive. The early return keeps the division from seeing zero.
int SettlementPanel::StarCount(int score, int allScore) {
    if (allScore <= 0) return 0;
    const float r = static_cast<float>(score) / static_cast<float>(allScore);
    if (r >= 0.9f) return 5;
    if (r >= 0.8f) return 4;
    if (r >= 0.6f) return 3;
    if (r >= 0.4f) return 2;
    if (r >= 0.2f) return 1;
    return 0;
}

// The price is halved in whole numbers before the share is applied, and the product is rounded
// down. With a price of 301 the factor is 150, so 750 of 1000 points gives 112.5 and pays 112.
// With a price of 0 or 1 the factor is 100, and the same score pays 75. A negative score pays 0.
int SettlementPanel::DiamondsWon(int score, int allScore, int unlockCost) {
    if (allScore <= 0) return 0;
    const int factor = unlockCost > 1 ? unlockCost / 2 : 100;
    const float share = static_cast<float>(score) / static_cast<float>(allScore);
    return std::max(0, static_cast<int>(std::floor(share * static_cast<float>(factor))));
}

void SettlementPanel::Fields(engine::FieldVisitor& v) {
    PanelBase::Fields(v);
    v.Field("StyleImageList", StyleImageList);
}

void SettlementPanel::Awake() {
    ReportManager::Instance().ReportData(ReportEvent::Panel, PanelEvent::SettlementPanel);
    // Subscribes the panel to the events in EventList. OnDestroy disposes of the listener again.
    _listener = std::make_unique<framework::EventListener>(this, true);
    engine::Node* root = node();
    _songText = Part<engine::ui::Text>(root, "topArea/songText");
    _diamondText = Part<engine::ui::Text>(root, "topArea/diamondText");
    _scoreText = Part<engine::ui::Text>(root, "topArea/scoreText");
    _hardImg = Part<engine::ui::Image>(root, "topArea/hardImg");
    _progressBar = Part<engine::ui::Image>(root, "topArea/progressBar/bar");
    _recordText = Part<engine::ui::Text>(root, "topArea/recordText");
    _caidaiParticle = Part<engine::ParticleEmitter>(root, "topArea/caidaiParticle");
    _recordParticle = Part<engine::ParticleEmitter>(root, "topArea/recordParticle");
    _bottomArea = root->Find("bottomArea");
    _nextBtn = Part<engine::ui::Button>(root, "bottomArea/nextBtn");
    _retryBtn = Part<engine::ui::Button>(root, "bottomArea/retryBtn");
    _backBtn = Part<engine::ui::Button>(root, "bottomArea/backBtn");
    _diamondNextBtn = Part<engine::ui::Button>(root, "bottomArea/diamondNextBtn");
    // Filled in child order, which is the order in which OnEnable lights the stars.
    StarTransformsList.clear();
    if (engine::Node* stars = root->Find("topArea/starList"))
        for (std::size_t i = 0; i < stars->childCount(); ++i) StarTransformsList.emplace_back(stars->child(i));
    if (auto* t = _recordText.get()) t->node()->SetActive(false);

    // Ties a button to a member action, with the click sound played first. A missing button is
    // skipped. It is used from Awake and not from OnEnable, because a second AddListener on the
    // same button would run its action twice per tap.
    auto hook = [this](engine::ui::Button* b, void (SettlementPanel::*action)()) {
        if (!b) return;
        b->onClick.AddListener([this, action] {
            SoundManager::Instance().Play(SoundNames::Button);
            (this->*action)();
        });
    };
    hook(_retryBtn.get(), &SettlementPanel::Retry);
    hook(_backBtn.get(), &SettlementPanel::Back);
    hook(_nextBtn.get(), &SettlementPanel::Next);
    hook(_diamondNextBtn.get(), &SettlementPanel::DiamondNext);
}

void SettlementPanel::OnEnable() {
    PanelBase::OnEnable();
    // A panel shown again starts afresh. Old counters must not go on writing to the texts, and old
    // song bars would otherwise pile up in the bottom area beside the new ones.
    for (auto& t : _tweens) t.Kill();
    _tweens.clear();
    for (auto& bar : _songBars)
        if (auto* b = bar.get()) engine::Destroy(b->node());
    _songBars.clear();

    // 1. The screen itself.
    AdManager::Instance().ShowBanner();
    if (DiamondManager::HasInstance()) DiamondManager::Instance().SetDiamondBgActive(true);
    GlobalManager& global = GlobalManager::Instance();
    global.IsGaming = false;

    // Without a RunState the score and the maximum are both 0, so the panel opens with no stars,
    // no diamonds and no locked song to offer.
    const RunState* game = RunState::HasInstance() ? &RunState::Instance() : nullptr;
    const int score = game ? game->score() : 0;
    const int allScore = game ? game->allScore() : 0;
    const std::string lockMusicId = game ? game->lockMusicId() : std::string();
    SongCatalog& catalog = SongCatalog::Instance();

    // 2. The unlocked song to offer next. With none to offer the next-song button stays hidden.
    _unlockMusicId.clear();
    auto unlocked = catalog.GetSettlementMusic(true);
    if (!unlocked.empty()) _unlockMusicId = unlocked.front();
    SetShown(_nextBtn.get(), !_unlockMusicId.empty());
    // This button appears when HandleEvent receives a price above 0, which happens once a locked
    // song's bar starts playing.
    SetShown(_diamondNextBtn.get(), false);

    // 3. The song.
    _musicItem = catalog.GetMusicItemById(global.GameMusicId);
    if (auto* t = _songText.get()) t->text = _musicItem.musicName;
    // An unknown style gives -1, and the picture is then left as it was. The same happens when
    // StyleImageList is too short for the index, for example two entries and the style "hard",
    // which is 2.
    const int style = _musicItem.style == "easy" ? 0 : _musicItem.style == "normal" ? 1 : _musicItem.style == "hard" ? 2 : -1;
    if (auto* img = _hardImg.get(); img && style >= 0 && style < static_cast<int>(StyleImageList.size()))
        img->sprite = StyleImageList[style];

    // 4. Share of the song run and the score, counting up; the record shows at the end.
    const float share = game && game->runLength() > 0.0f ? std::min(game->songTime() / game->runLength(), 1.0f) : 0.0f;
    if (auto* bar = _progressBar.get()) {
        bar->SetFillAmount(0.0f);
        _tweens.push_back(tw::FillAmount(bar, share, 1.0f));
    }
    if (auto* t = _scoreText.get()) t->text = "0";
    // The tween callbacks hold the panel weakly, since they may fire after it has been destroyed.
    engine::Weak<SettlementPanel> self(this);
    // ShowRecord reads _recordFlag, which step 7 sets further down, so this counter has to finish
    // after OnEnable has run to its end.
    _tweens.push_back(tw::Counter(0, score, 1.0f, [self](int v) {
                          if (self && self->_scoreText) self->_scoreText->text = std::to_string(v);
                      })
                          .SetLink(node())
                          .OnComplete([self] {
                              if (self) self->ShowRecord();
                          }));

    // 5. Stars, one after another.
    _starNum = StarCount(score, allScore);
    // A reused panel may still show the stars of the run before.
    for (auto& star : StarTransformsList)
        if (auto* n = star.get()) n->SetActive(false);
    for (int i = 0; i < _starNum && i < static_cast<int>(StarTransformsList.size()); ++i) {
        engine::Weak<engine::Node> star = StarTransformsList[i];
        // Star i appears after i * 0.2 and its sound follows 0.3 later. Three stars appear at 0,
        // 0.2 and 0.4, with sounds at 0.3, 0.5 and 0.7.
        WaitFixedUpdateTimeToDo(static_cast<float>(i) * 0.2f, [this, star] {
            if (auto* n = star.get()) n->SetActive(true);
            WaitFixedUpdateTimeToDo(0.3f, [] { SoundManager::Instance().Play(SoundNames::ShowStar); });
        });
    }

    // 6. Diamonds won, counting up, then awarded.
    _diamondsWon = DiamondsWon(score, allScore, _musicItem.unlockCost);
    // Marks the winnings as owed. The end of the count and OnDisable both try to pay, and
    // whichever comes first clears the mark.
    _diamondsPending = true;
    if (auto* t = _diamondText.get()) t->text = "+0";
    _tweens.push_back(tw::FromTo<float>(0.0f, static_cast<float>(_diamondsWon), 1.0f,
                                        [self](float v) {
                                            if (self && self->_diamondText)
                                                self->_diamondText->text = "+" + std::to_string(static_cast<int>(v));
                                        })
                          .SetLink(node())
                          .OnComplete([self] {
                              if (self) self->AwardDiamonds();
                          }));

    // 7. Progress, stored before any button can be pressed.
    _recordFlag = false;
    SongProgress progress = catalog.GetMusicData(global.GameMusicId);
    // Stars and score are kept as separate bests, so a weaker run never lowers either.
    progress.starNum = std::max(progress.starNum, _starNum);
    // Only a strictly higher score is a record. With a best of 800, another 800 changes nothing
    // and 801 sets the flag that ShowRecord checks.
    if (score > progress.bestScore) {
        progress.bestScore = score;
        _recordFlag = true;
    }
    // The flag is only ever set here, so an unfinished replay leaves an earlier finish in place.
    if (game && game->finished()) progress.isFinish = true;
    catalog.SetMusicData(progress);

    // 8. The recommended songs slide in.
    if (lockMusicId.empty()) {
        // With one bar to show, the buttons sit above it, at -170 against -350. The bar starts far
        // to the right, at x 2000, and slides in.
        if (!_unlockMusicId.empty()) MakeSongBar(_unlockMusicId, {2000.0f, -350.0f}, 0.0f, true);
        PlaceButtons(-170.0f);
    } else {
        // With a locked song on offer, its bar takes the lower place, the unlocked one moves up to
        // -120 and the buttons go down to -330. The locked bar follows 0.3 later and does not
        // start by itself, because starting one bar stops the other.
        if (!_unlockMusicId.empty()) MakeSongBar(_unlockMusicId, {2000.0f, -120.0f}, 0.0f, true);
        MakeSongBar(lockMusicId, {2000.0f, -350.0f}, 0.3f, false);
        PlaceButtons(-330.0f);
    }
}

void SettlementPanel::OnDisable() {
    // Leaving before the count ended still pays what was won.
    AwardDiamonds();
}

void SettlementPanel::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
}

void SettlementPanel::AwardDiamonds() {
    // The mark is cleared before paying, so a further call for the same showing adds nothing.
    if (!_diamondsPending) return;
    _diamondsPending = false;
    if (DiamondManager::HasInstance()) DiamondManager::Instance().AddDiamond(_diamondsWon);
}

// Both next buttons get the same place, which works because at most one of them is visible at a
// time.
void SettlementPanel::PlaceButtons(float y) {
    auto place = [y](engine::ui::Button* b, float x) {
        if (!b) return;
        if (auto* r = b->node()->GetComponent<engine::ui::RectTransform>()) r->anchoredPosition = {x, y};
    };
    place(_backBtn.get(), -416.0f);
    place(_nextBtn.get(), 0.0f);
    place(_diamondNextBtn.get(), 0.0f);
    place(_retryBtn.get(), 416.0f);
}

// Adds a song bar to the bottom area, fills it and slides it in. With play set, its music starts
// once the slide has ended.
void SettlementPanel::MakeSongBar(const std::string& musicId, glm::vec2 at, float delay, bool play) {
    engine::Node* area = _bottomArea.get();
    if (!area) return;
    const engine::Node* fab = FabManager::Instance().GetFabByName(FolderLabel::UIFab, UIFabName::MusicBar);
    engine::Node* barNode = fab->Instantiate(area);
    // Under the buttons: the locked song's bar sits at the buttons' height, and a bar drawn over
    // them would take their taps (home, next, retry could not be pressed).
    barNode->SetAsFirstSibling();
    auto* rect = barNode->GetComponent<engine::ui::RectTransform>();
    auto* bar = barNode->GetComponent<SongBar>();
    // A template without both components cannot be placed or filled, so the new node is removed
    // again rather than left half built.
    if (!rect || !bar) {
        spdlog::error("song bar template \"{}\" needs a RectTransform and a SongBar", UIFabName::MusicBar);
        engine::Destroy(barNode);
        return;
    }
    rect->anchoredPosition = at;
    // Init compares this panel name to pick the layout for the results screen.
    bar->Init(musicId, PanelName::SettlementPanel);
    _songBars.emplace_back(bar);
    engine::Weak<SongBar> weakBar(bar);
    auto seq = tw::Sequence::Create();
    if (delay > 0.0f) seq.AppendInterval(delay);
    // The bar runs 40 past its place and settles back to 0. An undelayed bar is in place after
    // 0.3, one delayed by 0.3 after 0.6.
    seq.Append(tw::AnchorPosX(rect, -40.0f, 0.2f).SetEase(tw::Ease::OutCirc))
        .Append(tw::AnchorPosX(rect, 0.0f, 0.1f))
        .AppendCallback([weakBar, play] {
            if (play && weakBar) weakBar->PlayMusic();
        })
        .SetLink(barNode);
    _tweens.push_back(seq);
}

void SettlementPanel::ShowRecord() {
    // The interstitial is requested before the record check, so it does not depend on a new best
    // score.
    AdManager::Instance().ShowInters(kInterstitialScene);
    if (!_recordFlag) return;
    auto* text = _recordText.get();
    if (!text) return;
    engine::Node* n = text->node();
    // Scaled to zero before it is activated, so the text is not seen at full size before it grows
    // to 2 and shrinks back to 1.
    n->SetLocalScale(glm::vec3(0.0f));
    n->SetActive(true);
    engine::Weak<SettlementPanel> self(this);
    _tweens.push_back(tw::Sequence::Create()
                          .Append(tw::Scale(n, 2.0f, 0.2f))
                          .Append(tw::Scale(n, 1.0f, 0.1f))
                          .AppendCallback([self] {
                              if (!self) return;
                              if (auto* p = self->_caidaiParticle.get()) p->Play();
                              if (auto* p = self->_recordParticle.get()) p->Play();
                          })
                          .SetLink(node()));
}

// A song bar sends the price of the song it has started, 0 for an unlocked one. A price of 300
// hides the plain next button and shows the diamond one reading "300". A price of 0 brings the
// plain button back if there is a song for it. An event without a number counts as 0.
void SettlementPanel::HandleEvent(framework::EventID eventId, const framework::EventData& data) {
    if (eventId != framework::EventID::SetSettlementBtn) return;
    const std::int32_t price = data.AsInt().value_or(0);
    // Kept for DiamondNext, which charges this amount.
    unlockDiamondNum = price;
    if (price <= 0) {
        SetShown(_nextBtn.get(), !_unlockMusicId.empty());
        SetShown(_diamondNextBtn.get(), false);
        return;
    }
    SetShown(_nextBtn.get(), false);
    if (auto* b = _diamondNextBtn.get()) {
        if (engine::Node* n = b->node()->Find("diamondText"))
            if (auto* t = n->GetComponent<engine::ui::Text>()) t->text = std::to_string(price);
        b->node()->SetActive(true);
    }
}

void SettlementPanel::Retry() {
    ReportManager::Instance().ReportData(ReportEvent::NormalClick, NormalClickEvent::Settlement_Replay);
    AdManager::Instance().HideBanner();
    if (RunState::HasInstance()) RunState::Instance().GameRePlay();
    PanelManager::Instance().HidePanel(PanelName::SettlementPanel);
}

void SettlementPanel::Back() {
    ReportManager::Instance().ReportData(ReportEvent::NormalClick, NormalClickEvent::Settlement_GoHome);
    AdManager::Instance().HideBanner();
    PanelManager& panels = PanelManager::Instance();
    // After this call only the managers are used and no member of the panel, which may be gone
    // once the panels are cleared. Keep it that way when adding steps.
    panels.ClearPanel();
    DownloadManager::Instance().ClearAudioClips();
    panels.LoadSceneAsync(std::string(Scene::Home), nullptr);
}

void SettlementPanel::Next() {
    // The button is hidden when there is no song to offer, and this check covers a direct call of
    // the public method.
    if (_unlockMusicId.empty()) return;
    ReportManager::Instance().ReportData(ReportEvent::NormalClick, NormalClickEvent::Settlement_NextMusic);
    AdManager::Instance().HideBanner();
    StartGame(_unlockMusicId);
}

void SettlementPanel::DiamondNext() {
    const RunState* run = RunState::HasInstance() ? &RunState::Instance() : nullptr;
    if (!run || !DiamondManager::HasInstance()) return;
    // Copied so that the payment callback needs neither the panel nor the run to exist any more.
    const std::string lockMusicId = run->lockMusicId();
    if (lockMusicId.empty()) return;
    engine::Node* target = _diamondNextBtn ? _diamondNextBtn->node() : nullptr;
    // Unlocking and starting the song happen inside the callback, so they wait for ReduceDiamond
    // to run it. The song is unlocked before StartGame is called with it.
    DiamondManager::Instance().ReduceDiamond(
        unlockDiamondNum,
        [lockMusicId] {
            SongCatalog::Instance().UnlockMusic(lockMusicId);
            AdManager::Instance().HideBanner();
            StartGame(lockMusicId);
        },
        target);
}

}  // namespace lumo
