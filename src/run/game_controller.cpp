#include "run/game_controller.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "chart/chart_loader.h"
#include "engine/assets/asset.h"
#include "engine/scene/engine.h"
#include "engine/time/time.h"
#include "hud/game_score_text.h"
#include "hud/game_ui_ctr.h"
#include "music/download_manager.h"
#include "music/music_manager.h"
#include "player/camera_ctr.h"
#include "player/player.h"
#include "player/player_aim_ctr.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
#include "progress/role_manager.h"
#include "music/song_catalog.h"
#include "shared/global_manager.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "screens/game_load_panel.h"
#include "panels/panel_manager.h"
#include "track/barrier_ctr.h"
#include "track/else_ctr.h"
#include "tiles/tempo_ctr.h"
#include "track/road_ctr.h"
#include "track/scene_ctr.h"

namespace lumo {

namespace {
engine::Node* Required(engine::Node* root, std::string_view path) {
    engine::Node* n = root->Find(path);
    if (!n) throw std::runtime_error("game scene: node \"" + std::string(path) + "\" is missing under \"" + root->name() + "\"");
    return n;
}
}  // namespace

SceneCtr* GameController::sceneCtr() const { return _sceneCtr.get(); }
lumo::TempoCtr* GameController::tempoCtr() const { return _tempoCtr.get(); }
GameUiCtr* GameController::gameUiCtr() const { return _gameUiCtr.get(); }

RunMusic& GameController::music() {
    return RunMusic::HasInstance() ? RunMusic::Instance() : _silentMusic;
}

void GameController::Init() { RunState::SetInstance(this); }

void GameController::Awake() {
    if (auto* loading = GlobalManager::Instance().GameLoadPanel.get()) loading->Hide();
    // A game scene opened without start-up stays idle.
    if (!DiamondManager::HasInstance()) {
        spdlog::warn("game scene opened without start-up: the run controller stays idle");
        return;
    }
    SetInstance(this);
    RunState::SetInstance(this);
    CreatePool();
    Define();
    SetTouchListen();
    GameInit();
}

void GameController::OnDestroy() {
    if (auto* relay = _pointerHandleEvent.get()) {
        relay->OnDown.Unsubscribe(this, &GameController::TouchStart);
        relay->OnUp.Unsubscribe(this, &GameController::TouchEnd);
        relay->OnDragEvent.Unsubscribe(this, &GameController::TouchMove);
    }
}

void GameController::CreatePool() {
    const engine::Node* fab = FabManager::Instance().GetFabByName(FolderLabel::GameFab, GameFabName::GameScoreText);
    _gameScorePool = framework::MonoPool::BuildPool(fab, false, "MonoPool");
}

void GameController::Define() {
    engine::Node* self = node();
    if (engine::Node* wind = self->Find("Wind")) _magicWind = wind->GetComponent<engine::WindZone>();
    Game2D = Required(self, "Game_2D");
    _touchArea = Required(self, "Game_2D/touchArea");
    _touchImage = _touchArea->GetComponent<engine::ui::Image>();
    _pointerHandleEvent = _touchArea->GetComponent<framework::PointerHandleEvent>();
    _gameUiCtr = Game2D->GetComponent<lumo::GameUiCtr>();
    if (auto* hud = _gameUiCtr.get()) hud->Run = this;
    if (!_touchImage || !_pointerHandleEvent)
        throw std::runtime_error("game scene: \"Game_2D/touchArea\" needs an Image and a PointerHandleEvent");
    Game3D = Required(self, "Game_3D");
    Road = Required(self, "Game_3D/Road");
    Scene = Required(self, "Game_3D/Scene");
    if (engine::Node* camera = Game3D->Find("Camera_3D")) CameraCtr = camera->GetComponent<lumo::CameraCtr>();
    RoadCtr = self->GetComponent<lumo::RoadCtr>();
    ElseCtr = self->GetComponent<lumo::ElseCtr>();
    BarrierCtr = self->GetComponent<lumo::BarrierCtr>();
    _sceneCtr = self->GetComponent<lumo::SceneCtr>();
    _tempoCtr = self->GetComponent<lumo::TempoCtr>();
}

void GameController::SetTouchListen() {
    // Remove first, so a second set-up never doubles a handler.
    auto* relay = _pointerHandleEvent.get();
    relay->OnDown.Unsubscribe(this, &GameController::TouchStart);
    relay->OnDown.Subscribe(this, &GameController::TouchStart);
    relay->OnUp.Unsubscribe(this, &GameController::TouchEnd);
    relay->OnUp.Subscribe(this, &GameController::TouchEnd);
    relay->OnDragEvent.Unsubscribe(this, &GameController::TouchMove);
    relay->OnDragEvent.Subscribe(this, &GameController::TouchMove);
}

void GameController::GameInit() {
    GlobalManager::Instance().IsGaming = true;
    if (DiamondManager::HasInstance()) DiamondManager::Instance().SetDiamondBgActive(false);
    ForbidTouch();
    DataProcess();
    DataInit();
    PlayerInit();
    if (auto* hud = _gameUiCtr.get()) hud->SetFingerActive(true);
    MarkPlayed();
}

void GameController::MarkPlayed() {
    const std::string& id = GlobalManager::Instance().GameMusicId;
    auto& library = MusicManager::Instance();
    if (!library.DownloadMusicTable()) {
        // Before the table arrived there is no record to mark, and saving would wipe the others.
        spdlog::warn("run of \"{}\": the music table is not loaded, its progress is not marked", id);
        return;
    }
    try {
        const MusicItem& item = library.GetMusicItemById(id);
        MusicData data = item.musicData ? *item.musicData : MusicData{};
        data.musicId = id;
        data.isPlayed = true;
        data.isRecommend = true;
        library.SetMusicData(data);
    } catch (const std::out_of_range& e) {
        spdlog::warn("run of \"{}\": {}", id, e.what());
    }
}

void GameController::DataProcess() {
    auto& global = GlobalManager::Instance();
    if (!MusicClip) MusicClip = global.MusicClip;
    std::shared_ptr<const MusicJson> chart;
    if (!JsonFile.empty()) {
        if (!_sceneChart) {
            auto text = engine::LoadAssetNow<engine::TextAsset>(JsonFile);
            _sceneChart = LoadChartText(text->text(), JsonFile);
        }
        chart = _sceneChart;
    } else {
        chart = global.MusicJson;
    }
    if (!chart) throw std::runtime_error("the run has no chart: nothing was loaded for song \"" + global.GameMusicId + "\"");
    // The lists are the chart's own, so computed fields written by the readers stay with the chart.
    ChartTracks tracks = SplitTracks(*chart);
    _scenePointList = tracks.Sence;
    _tempoPointList = tracks.Tempo;
    RoadPointList = tracks.Road;
    _actionPointList = tracks.Action;
    _elsePointList = tracks.Else;
    // The road was laid out once, when the chart was loaded.
    if (auto* road = RoadCtr.get()) road->LaidOutRoad = chart->road;
}

void GameController::DataInit() {
    GameStartFlag = false;
    ShowBarrier = false;
    GameFinish = false;
    _gameRevivalFlag = false;
    _gamePauseFlag = false;
    MusicCurrentTime = 0.0f;
    _drawnTime = 0.0f;
    _comboNum = 0;
    _maxCombo = _tilesMet = _tilesMissed = 0;
    Score = 0;
    LockMusicId.clear();
    if (auto* hud = _gameUiCtr.get()) hud->RefreshScore();
    AllScore = 0;
    engine::Weak<GameController> self(this);
    if (auto* road = RoadCtr.get()) {
        // The road sets the run length and calls back once it is ready: a few fixed steps after a
        // first build, at once on a replay.
        road->RoadPointList = RoadPointList;
        road->Init(this, [this] { CompleteSetUp(); });
    } else {
        // Without a road builder in the scene the run is ready at once: its length is the start
        // of the last road event, which is what the road builder would set.
        if (RoadPointList && !RoadPointList->empty()) MusicDurationTime = RoadPointList->back().startTime;
        CompleteSetUp();
    }
    engine::Spawn(PrepareLockMusic(self));
}

engine::Task<void> GameController::PrepareLockMusic(engine::Weak<GameController> self) {
    try {
        SongCatalog& catalog = SongCatalog::Instance();
        std::vector<std::string> offer = catalog.GetSettlementMusic(false);
        if (offer.empty()) offer = catalog.GetSettlementMusic(true);
        if (offer.empty() || !self) co_return;
        const std::string id = offer.front();
        self->LockMusicId = id;
        const MusicItem& item = MusicManager::Instance().GetMusicItemById(id);
        co_await DownloadManager::Instance().DownloadAudioClip(item.musicFile, item.musicId);
        spdlog::info("推荐歌曲加载完毕!");
    } catch (const std::exception& e) {
        // Only the prefetch is lost; the results screen loads the song when it is chosen.
        spdlog::warn("the song to offer after the run was not prepared: {}", e.what());
    }
}

void GameController::PlayerInit() {
    if (engine::Node* old = PlayerTransform.get()) {
        // Out of the run at once; the node itself goes at the end of the frame.
        old->SetActive(false);
        engine::Destroy(old);
    }
    PlayerTransform = nullptr;
    PlayerPlayer = nullptr;
    _playerPlayerAimCtr = nullptr;
    const engine::Node* fab = RoleManager::Instance().GetPlayerById(DataManager::Instance().UserData.roleNum);
    engine::Node* runner = fab->Instantiate(Game3D.get());
    runner->SetPositionAndRotation(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // The templates may carry the two components; otherwise the runner gets them here, the runner
    // first, as it completes a template that lacks what the action controller needs.
    auto* player = runner->GetComponent<Player>();
    if (!player) player = runner->AddComponent<Player>();
    auto* aim = runner->GetComponent<PlayerAimCtr>();
    if (!aim) aim = runner->AddComponent<PlayerAimCtr>();
    PlayerTransform = runner;
    PlayerPlayer = player;
    player->Init(this, RoadCtr.get(), CameraCtr.get());
    _playerPlayerAimCtr = aim;
    aim->GameController = this;
    aim->ActionPointList = _actionPointList;
    aim->Init();
}

void GameController::CompleteSetUp() {
    if (auto* camera = CameraCtr.get()) {
        camera->GameController = this;
        camera->Init();
    }
    if (auto* tiles = _tempoCtr.get()) {
        tiles->TempoPointList = _tempoPointList;
        tiles->Init(this);
        // Score popups are pooled for the most this chart shows at once (met tiles and trail
        // payouts, with a step of slack on either side of a hit), so none is made during the run.
        if (auto* pool = _gameScorePool.get())
            pool->PreLoad(static_cast<int>(
                tiles->MostScoresAtOnce(GameScoreText::kRiseTime + GameScoreText::kFadeTime + 0.1f)));
    }
    if (auto* scenery = _sceneCtr.get()) {
        scenery->ScenePointList = _scenePointList;
        scenery->Init(this);
    }
    if (auto* switches = ElseCtr.get()) {
        switches->ElseTempoList = _elsePointList;
        switches->Init(this);
    }
    if (auto* barriers = BarrierCtr.get()) barriers->Init(this);
    if (auto* loading = GlobalManager::Instance().GameLoadPanel.get()) loading->Hide();
    AllowTouch();
}

void GameController::Update() {
    if (!RunMusic::HasInstance()) _silentMusic.Advance(engine::Time::deltaTime());
}

// After every update of the frame: the run may have started in one (the music's first playing
// frame is told through the timer manager's update).
void GameController::LateUpdate() { UpdateDrawnTime(); }

void GameController::UpdateDrawnTime() {
    _drawnTime = MusicCurrentTime;
    if (!GameStartFlag) return;
    // The fixed-step clock moves in 20 ms steps, and a 60 Hz frame falls anywhere between two of
    // them (a frame in six has no step at all): drawn at it, the road would lag the music by up to
    // a frame. The music's own time at this frame is the clock as of the frame, held within two
    // steps of the fixed-step clock (which starts a frame or two after the music and runs on its
    // own in the air), so that what is drawn never strays far from what the run has judged.
    const float t = music().Time();
    if (t <= 0.0f || !music().IsPlaying()) return;
    const float reach = 2.0f * engine::Time::fixedDeltaTime();
    _drawnTime = std::clamp(t - _audioOffset, MusicCurrentTime - reach, MusicCurrentTime + reach);
}

void GameController::FixedUpdate() {
    if (!GameStartFlag) return;
    MusicCurrentTime += engine::Time::fixedDeltaTime();
    // In the air the clock runs on the fixed step alone.
    if (PlayerIsJumping()) return;
    float t = music().Time();
    if (t > 0.0f) MusicCurrentTime = ((t - _audioOffset) + MusicCurrentTime) / 2.0f;
}

bool GameController::PlayerIsJumping() const {
    const Player* player = PlayerPlayer.get();
    return player && player->IsJumping;
}

void GameController::TouchStart(const engine::ui::PointerEventData&) {
    if (!_allowTouch || GameStartFlag) return;
    if (MusicCurrentTime == 0.0f) {
        music().PlayMusic(MusicClip, false, 0.0f, [this] { StartStep(); }, false);
    } else if (_gameRevivalFlag || _gamePauseFlag) {
        music().Resume();
        _gameRevivalFlag = false;
        _gamePauseFlag = false;
        StartStep();
    } else {
        music().PlayMusic(MusicClip, false, 0.0f, [this] { StartStep(); }, false);
    }
}

void GameController::StartStep() {
    // Read at every start and resume: the settings screen may have changed it during a pause.
    _audioOffset = DataManager::HasInstance()
                       ? static_cast<float>(DataManager::Instance().UserData.audioOffsetMs) / 1000.0f
                       : 0.0f;
    GameStartFlag = true;
    if (auto* player = PlayerPlayer.get()) player->StartGame();
    if (auto* hud = _gameUiCtr.get()) hud->SetFingerActive(false);
}

void GameController::TouchEnd(const engine::ui::PointerEventData&) {}

void GameController::TouchMove(const engine::ui::PointerEventData& data) {
    if (!_allowTouch || !GameStartFlag) return;
    float dx = data.delta.x;
    if (auto* player = PlayerPlayer.get()) player->TouchMove(dx / GetOffsetNum(dx));
}

float GameController::OffsetNum(float dx, float sensitivity) {
    return std::clamp(50.0f - std::fabs(dx), 20.0f, 50.0f) + sensitivity * -10.0f;
}

float GameController::DragFor(float steer, float sensitivity) {
    // Below 30 pixels the divisor is (50 - |dx|) - 10 s, so |dx| = |d| (50 - 10 s) / (1 + |d|);
    // from 30 pixels on it is the constant 20 - 10 s.
    const float d = std::fabs(steer);
    float dx = d * (50.0f - 10.0f * sensitivity) / (1.0f + d);
    if (dx >= 30.0f) dx = d * (20.0f - 10.0f * sensitivity);
    return steer < 0.0f ? -dx : dx;
}

float GameController::GetOffsetNum(float dx) const {
    return OffsetNum(dx, DataManager::Instance().UserData.sensitivityNum);
}

void GameController::ShowScore(int score) {
    Score += score;
    if (auto* player = PlayerPlayer.get())
        if (auto* pool = _gameScorePool.get())
            if (auto* text = pool->GetObjectFromPool()) player->ShowScore(score, text->OwnerGameObject());
    if (auto* hud = _gameUiCtr.get()) {
        hud->RefreshScore();
        if (score >= 50) hud->ShowPerfect();
    }
}

void GameController::SetCombo(int num) {
    if (num > 0) {
        _comboNum += 1;
        _tilesMet += 1;
        _maxCombo = std::max(_maxCombo, _comboNum);
        if (auto* hud = _gameUiCtr.get()) hud->SetCombo(_comboNum);
    } else {
        // A miss only resets the count: the last combo display fades out on its own.
        _comboNum = 0;
        _tilesMissed += 1;
    }
}

void GameController::GameWin() {
    GameFinish = true;
    ShowSettlement();
}

void GameController::ShowSettlement() {
    ForbidTouch();
    GameStartFlag = false;
    PanelManager::Instance().ShowPanel(PanelName::SettlementPanel, PanelHierarchy::Middle, PanelCacheMode::Normal);
}

void GameController::ShowRevivalPanel() {
    GameStartFlag = false;
    music().Pause();
    PanelManager::Instance().ShowPanel(PanelName::RevivalPanel, PanelHierarchy::Middle, PanelCacheMode::Normal);
}

void GameController::ShowSettingPanel() {
    PauseGame();
    PanelManager::Instance().ShowPanel(PanelName::GameSettingPanel, PanelHierarchy::Middle, PanelCacheMode::Normal);
}

void GameController::StopForCrash() {
    ForbidTouch();
    GameStartFlag = false;
    music().Pause();
}

void GameController::PauseGame() {
    ForbidTouch();
    GameStartFlag = false;
    _gamePauseFlag = true;
    if (auto* player = PlayerPlayer.get()) player->GamePause();
    music().Pause();
}

void GameController::ResumeGame() {
    if (auto* hud = _gameUiCtr.get()) hud->SetFingerActive(true);
    AllowTouch();
}

void GameController::GameRevival() {
    if (DiamondManager::HasInstance()) DiamondManager::Instance().SetDiamondBgActive(false);
    if (auto* barriers = BarrierCtr.get()) barriers->ClearCrashBarrier();
    if (auto* tiles = _tempoCtr.get()) {
        tiles->ClearCrashTempo(CrashTempoNum);
        const float posX = tiles->GetLocalPosX(CrashTempoNum + 1);
        if (auto* player = PlayerPlayer.get()) player->GameRevival(posX);
    }
    if (auto* camera = CameraCtr.get())
        if (auto* player = PlayerPlayer.get()) camera->GameRevival(player->RevivalLocalPosX);
    _gameRevivalFlag = true;
    if (auto* hud = _gameUiCtr.get()) hud->SetFingerActive(true);
    AllowTouch();
}

void GameController::GameRePlay() {
    music().Stop();
    IsRePlay = true;
    GameInit();
}

void GameController::AllowTouch() {
    _allowTouch = true;
    if (auto* image = _touchImage.get()) image->raycastTarget = true;
}

void GameController::ForbidTouch() {
    _allowTouch = false;
    if (auto* image = _touchImage.get()) image->raycastTarget = false;
}

void GameController::SetWindDir(const glm::quat& rotate) {
    if (auto* wind = _magicWind.get()) wind->node()->SetRotation(rotate);
}

void GameController::SetWindSpeed(float speed) {
    if (auto* wind = _magicWind.get()) wind->windMain = speed;
}

}  // namespace lumo
