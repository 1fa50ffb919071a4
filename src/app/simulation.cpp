#include "app/simulation.h"

#include "shared/game_config.h"
#include "app/fetch_text.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <cmath>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "chart/chart_loader.h"
#include "engine/assets/asset_catalog.h"
#include "engine/assets/scene_loader.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/input/back_key.h"
#include "engine/input/pointer_input.h"
#include "engine/net/web_client.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"
#include "engine/ui/input_field.h"
#include "platform/native_channel.h"
#include "platform/native_side_process.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "app/stop_signals.h"
#include "framework/core/event_center.h"
#include "music/audio_manager.h"
#include "music/own_library.h"
#include "music/download_manager.h"
#include "music/music_manager.h"
#include "persistence/record_json.h"
#include "platform/ad_manager.h"
#include "platform/report_manager.h"
#include "player/player.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
#include "progress/revival_panel.h"
#include "progress/role_manager.h"
#include "progress/settlement_panel.h"
#include "shared/game_config.h"
#include "run/game_controller.h"
#include "shared/global_manager.h"
#include "shared/music_json.h"
#include "shared/name_tables.h"
#include "run/register_components.h"
#include "screens/app_launch.h"
#include "panels/fab_manager.h"
#include "music/start_game.h"
#include "screens/game_load_panel.h"
#include "screens/load_panel.h"
#include "screens/home_panel.h"
#include "screens/home_ui_manager.h"
#include "app/play.h"
#include "app/process_stats.h"
#include "engine/time/time.h"
#include "screens/load_assets.h"
#include "panels/panel_manager.h"

namespace lumo::app {

namespace {

constexpr int kPointer = 0;
// Past the end of the song, a run that neither finishes nor waits on a screen has stalled.
constexpr double kStallSeconds = 60.0;
constexpr double kTapPatience = 0.5;
// A paced run this far behind its frames' due times starts its pace over.
constexpr double kPaceGiveUp = 0.25;

// Taps and drags go to the middle of the screen the pointer input works in now (a window may
// be resized during a run).
glm::vec2 Centre() { return engine::ui::Screen::size() * 0.5f; }

constexpr double kLongestWait = 1e9;  // seconds; a longer timeout (or infinity) never runs out

std::chrono::steady_clock::time_point DeadlineAfter(double seconds) {
    if (!(seconds < kLongestWait)) return std::chrono::steady_clock::time_point::max();
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// As long as `seconds`, made as it plays: a run of hours holds no samples for it.
std::shared_ptr<engine::AudioClip> SilenceFor(const std::string& id, float seconds) {
    // As many frames as the same silence held at 1000 Hz and converted to the mixer's rate.
    constexpr int kRate = 1000;
    const auto held = static_cast<std::int64_t>(static_cast<std::size_t>(seconds * kRate));
    const double ratio = static_cast<double>(kRate) / engine::kAudioSampleRate;
    return engine::AudioClip::Silence(id, static_cast<std::int64_t>(std::llround(static_cast<double>(held) / ratio)));
}

// The game's process services, made here in one place in the order of their layers: a service
// may use those made before it, also as it ends, since the owner ends them newest first. The
// component singletons (the timer manager, the sound manager, the SDK facade) and what start-up
// loads (the design tables) are made as the game first needs them, and end the same way.
void BuildServices() {
    // The engine's.
    engine::AudioMixer::Instance().Build();
    engine::ui::EventSystem::Instance().Build();
    engine::input::PointerInput::Instance().Build();
    engine::input::BackKey::Instance().Build();
    engine::WebClient::Instance().Build();
    engine::PhysicsWorld::Instance().Build();  // the runner meets tiles and barriers through trigger contacts
    // The framework's.
    framework::EventCenter::Instance().Build();
    // The game's, folder by folder.
    GlobalManager::Instance().Build();
    ReportManager::Instance().Build();
    AdManager::Instance().Build();
    PanelManager::Instance().Build();
    FabManager::Instance().Build();
    DownloadManager::Instance().Build();
    MusicManager::Instance().Build();
    AudioManager::Instance().Build();
    DataManager::Instance().Build();
    RoleManager::Instance().Build();
    LoadAssets::Instance().Build();
}

}  // namespace

ReviveChoice ParseReviveChoice(std::string_view name) {
    if (name == "diamonds") return ReviveChoice::Diamonds;
    if (name == "video") return ReviveChoice::Video;
    if (name == "never") return ReviveChoice::Never;
    throw SimulationInputError("unknown revive choice \"" + std::string(name) + "\": use diamonds, video or never");
}

nlohmann::json RunResult::ToJson() const {
    return {{"song", song},
            {"score", score},
            {"allScore", allScore},
            {"stars", stars},
            {"diamondsWon", diamondsWon},
            {"maxCombo", maxCombo},
            {"tilesMet", tilesMet},
            {"tilesMissed", tilesMissed},
            {"crashes", crashes},
            {"revivals", revivals},
            {"finished", finished},
            {"songSeconds", std::round(songSeconds * 100.0) / 100.0},
            {"wallSeconds", std::round(wallSeconds * 1000.0) / 1000.0},
            {"progress", progress}};
}

namespace {
std::vector<std::string>& NativeSideSetting() {
    static std::vector<std::string> argv;
    return argv;
}
}  // namespace

void Simulation::SetNativeSideCommand(std::vector<std::string> argv) { NativeSideSetting() = std::move(argv); }
std::vector<std::string> Simulation::NativeSideCommand() { return NativeSideSetting(); }

Simulation::Simulation(Options options) : options_(options) {
    RegisterGameComponents();
    engine_ = std::make_unique<engine::Engine>(options_.engine);
    BuildServices();
    // Before the first scene: start-up's first use of the SDK facade builds the Dalvo channel over it.
    if (!options_.nativeSide.empty()) NativeChannel::Instance().Attach(NativeSideProcess::Start(options_.nativeSide));
    engine::ui::EventSystem::Instance().SetScreenSize(options_.screen);
    engine::input::PointerInput::Instance().Install(*engine_);
    engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
    // The first scene: the interface canvas with its layers and the start-up loading screen, the
    // top bar with the diamond counter, and the start-up component, all awake from here on.
    engine::OpenSceneNow(std::string(Scene::Load));
    GameLoadPanel::SetGameResLoader([this](std::function<void(float)> progress,
                                           std::function<void(const std::string&)> failed) {
        LoadAssets::Instance().LoadGameRes(std::move(progress), [this, failed](const std::string& reason) {
            loadFailure_ = reason;
            if (failed) failed(reason);
        });
    });
}

Simulation::~Simulation() {
    if (pacedFrom_) {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - *pacedFrom_).count();
        const double frames = static_cast<double>(pacedFrames_) * options_.frameSeconds;
        spdlog::info("realtime: {:.3f} s of frames took {:.3f} s on the wall ({:+.3f} s), {:.3f} s given up after stalls",
                     frames, wall, wall - frames, pacedRestarts_);
    }
    GameLoadPanel::SetGameResLoader(nullptr);
    GlobalManager::Instance().IsGaming = false;
    DownloadManager::Instance().WaitForLocalCopies();
    // The scenes go first, while every service their hooks reach still stands; then services_
    // ends the services, newest first, and the engine object goes last.
    engine_->Stop();
}

void Simulation::Tick() { TickFor(options_.frameSeconds); }

void Simulation::TickFor(double seconds) {
    if (stopped_) return;
    // A stop signal ends the game as a closed window does, between two frames.
    if (StopSignals::Received() != 0) {
        stopped_ = true;
        return;
    }
    if (autopilot_) Autopilot();
    if (frameDriver_) {
        stopped_ = !frameDriver_();
    } else if (options_.realtime) {
        engine_->Tick(options_.frameSeconds);
        PaceFrame();
    } else {
        engine_->Tick(seconds);
    }
    if (frameWatcher_) frameWatcher_();
    if (!homeInteractiveAt_) WatchHomeTab();
    // Told at the frame it changes, whatever the game is doing: a load, a run, the results.
    const bool offline = MusicManager::Instance().offline();
    if (offline != offlineTold_) {
        offlineTold_ = offline;
        if (options_.onOffline) options_.onOffline(offline);
    }
}

void Simulation::PaceFrame() {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    if (!pacedFrom_) pacedFrom_ = now;
    ++pacedFrames_;
    auto due = *pacedFrom_ + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(static_cast<double>(pacedFrames_) * options_.frameSeconds));
    // Far behind (a stall, a load): start the pace over rather than race to catch up.
    const double late = std::chrono::duration<double>(now - due).count();
    if (late > kPaceGiveUp) {
        spdlog::warn("realtime: {:.3f} s behind the wall clock; the pace starts over from here", late);
        pacedRestarts_ += late;
        pacedFrom_ = now;
        pacedFrames_ = 0;
        return;
    }
    std::this_thread::sleep_until(due);
}

void Simulation::WaitFor(const std::function<bool()>& ready, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options_.timeout);
    while (!ready()) {
        if (stopped_) throw std::runtime_error("stopped while waiting for " + what);
        const bool offline = MusicManager::Instance().offline();
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(fmt::format("{} did not finish within {:g} s (--timeout){}", what, options_.timeout,
                                                 offline ? ": the music table could not be fetched: " +
                                                               MusicManager::Instance().offlineReason()
                                                         : std::string()));
        Tick();
        // Fetches run in real time; give them a moment instead of spinning.
        if (!options_.realtime) std::this_thread::yield();
    }
}

LoadPanel* Simulation::loadPanel() const {
    engine::Node* n = PanelManager::Instance().GetPanel(PanelName::LoadPanel);
    return n ? n->GetComponent<LoadPanel>() : nullptr;
}

void Simulation::StartUp() {
    LoadPanel* panel = loadPanel();
    if (!panel) throw std::logic_error("start-up: the first scene has no start-up loading screen");
    // The tools choose their run themselves: once the bar is full the game stays where it is.
    auto done = std::make_shared<bool>(false);
    panel->finishStep = [done] { *done = true; };
    engine::Weak<LoadPanel> watched(panel);
    WaitFor([&] { return *done || (watched && !watched->failure().empty()); }, "start-up");
    if (watched && !watched->failure().empty()) throw std::runtime_error("start-up failed: " + watched->failure());
    WaitFor([] { return DiamondManager::HasInstance() && DiamondManager::Instance().hasInit; }, "the diamond counter");
}

std::string Simulation::AddChartSong(const std::string& chart, const std::optional<std::filesystem::path>& audio,
                                     const std::optional<std::string>& title) {
    const auto deadline = DeadlineAfter(options_.timeout);
    std::string text;
    const bool address = IsAddress(chart);
    try {
        // A fetch that fails is not the chart's fault (FetchError); an unusable text is.
        const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(std::min(options_.timeout, kLongestWait)));
        text = address ? FetchText(chart, timeout, kMaxChartBytes)
                       : ReadChartFile(chart);  // missing, unreadable and oversized files are refused here
    } catch (const ChartError& e) {
        throw SimulationInputError(e.what());
    }
    std::shared_ptr<const MusicJson> parsed;
    try {
        parsed = LoadChartText(text, chart, ChartLoadOptions{.deadline = deadline});
    } catch (const ChartError& e) {
        throw SimulationInputError(e.what());
    }
    std::string name = chart;
    if (address) name = name.substr(0, name.find_first_of("?#"));
    const std::string id = std::filesystem::path(name).stem().string();
    try {
        DownloadManager::CheckMusicId(id);
    } catch (const std::exception& e) {
        throw SimulationInputError(chart + ": its name cannot name a song: " + e.what());
    }
    std::shared_ptr<engine::AudioClip> clip;
    if (audio) {
        try {
            clip = engine::AudioClip::Load(*audio, id);
        } catch (const std::exception& e) {
            throw SimulationInputError(audio->string() + ": not usable audio: " + e.what());
        }
    } else {
        // As long as the run and a little more; events past the run's end are never reached.
        clip = SilenceFor(id, parsed->road->MusicTime + 2.0f);
    }
    MusicItem item;
    item.musicId = id;
    item.orderNumber = "0";
    item.musicName = title ? *title : id;
    item.singerName = "";
    item.style = "normal";
    item.unlockType = "free";
    item.musicFile = audio ? "file://" + std::filesystem::absolute(*audio).string() : "";
    item.json_LUMO = address ? chart : "file://" + std::filesystem::absolute(chart).string();
    try {
        MusicManager::Instance().AddSongRow(item);
    } catch (const std::invalid_argument& e) {
        // A chart made on the spot of a song already in the library: the same song, played
        // with this chart and audio, its progress its own as ever.
        if (!title || !OwnLibrary::IsOwnSongId(id)) throw SimulationInputError(chart + ": " + e.what() + "; rename the chart file");
        MusicItem& row = MusicManager::Instance().GetMusicItemById(id);
        row.json_LUMO = item.json_LUMO;
    }
    DownloadManager::Instance().KeepAudioClip(id, clip);
    // The run takes this chart as loaded here, unless the text it fetches has changed since.
    LoadAssets::Instance().KeepChart(id, text, parsed);
    return id;
}

std::string Simulation::FirstUnlockedSong() const {
    auto ids = MusicManager::Instance().GetMusicByStatus(MusicStatus{.isUnlock = true});
    if (ids.empty()) throw std::runtime_error("the catalogue has no unlocked song");
    return ids.front();
}

GameController& Simulation::LoadSong(const std::string& musicId) {
    try {
        (void)MusicManager::Instance().GetMusicItemById(musicId);
    } catch (const std::out_of_range&) {
        throw SimulationInputError("the catalogue has no song \"" + musicId + "\"");
    }
    loadFailure_.clear();
    // The run on screen until the new scene replaces it is not the one being loaded.
    const GameController* previous = GameController::HasInstance() ? &GameController::Instance() : nullptr;
    // The chart's load gives up with the wait, even in the middle of a long text.
    LoadAssets::Instance().SetChartDeadline(DeadlineAfter(options_.timeout));
    StartGame(musicId);
    try {
        WaitFor(
            [&] {
                if (!loadFailure_.empty()) return true;
                if (!GameController::HasInstance()) return false;
                GameController& gc = GameController::Instance();
                if (&gc == previous) return false;
                // Ready for a finger once the loading screen has gone from over it.
                return gc.allowTouch() && !Panel(PanelName::GameLoadPanel);
            },
            "loading song \"" + musicId + "\"");
    } catch (...) {
        LoadAssets::Instance().SetChartDeadline(std::chrono::steady_clock::time_point::max());
        throw;
    }
    LoadAssets::Instance().SetChartDeadline(std::chrono::steady_clock::time_point::max());
    if (!loadFailure_.empty()) throw SimulationInputError(loadFailure_);
    return GameController::Instance();
}

GameController& Simulation::game() const {
    if (!GameController::HasInstance()) throw std::logic_error("no run is loaded");
    return GameController::Instance();
}

engine::Node* Simulation::Panel(std::string_view name) const {
    engine::Node* n = PanelManager::Instance().GetPanel(name);
    return n && n->activeInHierarchy() ? n : nullptr;
}

void Simulation::Tap() {
    ReleaseSteering();
    auto& input = engine::input::PointerInput::Instance();
    input.QueuePress(kPointer, Centre());
    input.QueueRelease(kPointer, Centre());
    Tick();
}

void Simulation::Click(engine::Node* button) {
    if (!button) throw std::runtime_error("click: no such button");
    auto* rect = button->GetComponent<engine::ui::RectTransform>();
    const engine::ui::Canvas* canvas = nullptr;
    for (engine::Node* n = button; n && !canvas; n = n->parent())
        if (auto* c = n->GetComponent<engine::ui::Canvas>()) canvas = c->rootCanvas();
    if (!rect || !canvas) throw std::runtime_error("click: \"" + button->name() + "\" is not on a canvas");
    const glm::vec2 at = canvas->CanvasToScreen(rect->canvasRect().center());
    // Only what a finger would hit: the press must land on the button or inside it.
    engine::ui::Graphic* hit = engine::ui::EventSystem::Instance().Raycast(at);
    bool onButton = false;
    for (engine::Node* n = hit ? hit->node() : nullptr; n; n = n->parent()) onButton = onButton || n == button;
    if (!onButton) throw std::runtime_error("click: \"" + button->name() + "\" is covered or cannot be hit");
    ReleaseSteering();
    auto& input = engine::input::PointerInput::Instance();
    input.QueuePress(kPointer, at);
    input.QueueRelease(kPointer, at);
    Tick();
}

void Simulation::TapAt(glm::vec2 at) {
    ReleaseSteering();
    auto& input = engine::input::PointerInput::Instance();
    input.QueuePress(kPointer, at);
    input.QueueRelease(kPointer, at);
    Tick();
}

void Simulation::DragFrom(glm::vec2 from, glm::vec2 by, double seconds) {
    ReleaseSteering();
    auto& input = engine::input::PointerInput::Instance();
    input.QueuePress(kPointer, from);
    Tick();
    const double start = engine::Time::unscaledTime();
    double done = 0.0;
    while (!stopped_ && done < 1.0) {
        done = seconds > 0.0 ? std::min(1.0, (engine::Time::unscaledTime() - start) / seconds) : 1.0;
        input.QueueMove(kPointer, from + by * static_cast<float>(done));
        Tick();
    }
    input.QueueRelease(kPointer, from + by);
    Tick();
}

void Simulation::TypeText(const std::string& utf8) {
    engine::input::PointerInput::Instance().QueueText(utf8);
    Tick();
}

void Simulation::PressEditKey(engine::ui::EditKey key) {
    engine::input::PointerInput::Instance().QueueEditKey(static_cast<int>(key));
    Tick();
}

void Simulation::PressBack() {
    if (!engine::input::BackKey::Instance().Press()) (void)OpenSettingsOnBack();
    Tick();
}

void Simulation::SetAutopilot(std::shared_ptr<Bot> bot) {
    if (!bot) ReleaseSteering();
    autopilot_ = std::move(bot);
    autopilotRun_ = nullptr;
}

std::string Simulation::startUpFailure() const {
    const LoadPanel* panel = PanelManager::HasInstance() ? loadPanel() : nullptr;
    return panel ? panel->failure() : std::string();
}

void Simulation::Autopilot() {
    if (!GameController::HasInstance()) return;
    GameController& gc = GameController::Instance();
    // The screens over a run are the script's to answer.
    for (std::string_view screen : {PanelName::GameLoadPanel, PanelName::SettlementPanel, PanelName::RevivalPanel,
                                    PanelName::GameSettingPanel})
        if (Panel(screen)) {
            ReleaseSteering();
            return;
        }
    if (gc.GameStartFlag) {
        SteerWith(*autopilot_);
        return;
    }
    if (!gc.allowTouch()) return;
    // A tap to start, then time for the music to start before another.
    const double now = engine::Time::unscaledTime();
    if ((autopilotRun_ == &gc && !autopilot_->touchesAfterStart()) || now < nextAutopilotTap_) return;
    autopilotRun_ = &gc;
    nextAutopilotTap_ = now + kTapPatience;
    ReleaseSteering();
    auto& input = engine::input::PointerInput::Instance();
    input.QueuePress(kPointer, Centre());
    input.QueueRelease(kPointer, Centre());
}

void Simulation::WatchHomeTab() {
    if (!HomeUIManager::HasInstance()) return;
    const engine::Node* home = HomeUIManager::Instance().HomePanel.get();
    const HomePanel* panel = home ? home->GetComponent<HomePanel>() : nullptr;
    if (!panel || panel->openCount() == 0 || !home->activeInHierarchy() || loadPanel() ||
        !engine::ui::EventSystem::Instance().enabled())
        return;
    homeInteractiveAt_ = ProcessSeconds();
    spdlog::info("home tab interactive {:.3f} s after the process started", *homeInteractiveAt_);
}

void Simulation::SteerWith(Bot& bot) {
    GameController& gc = game();
    if (!gc.GameStartFlag) return;
    if (const Player* player = gc.PlayerPlayer.get())
        if (auto aim = bot.Aim(gc)) Steer(*aim, player->TargetPosX);
}

void Simulation::ReleaseSteering() {
    if (!steering_) return;
    engine::input::PointerInput::Instance().QueueRelease(kPointer, {pointerX_, Centre().y});
    steering_ = false;
}

void Simulation::Steer(float aim, float current) {
    auto& input = engine::input::PointerInput::Instance();
    const float threshold = engine::ui::EventSystem::Instance().dragThreshold();
    const glm::vec2 centre = Centre();
    // The finger lifts and lands again in the middle before it would leave the screen.
    const float margin = engine::ui::Screen::size().x * 0.14f;
    if (steering_ && (pointerX_ < margin || pointerX_ > engine::ui::Screen::size().x - margin)) ReleaseSteering();
    if (!steering_) {
        // A finger down, then out and back past the drag threshold, so later moves steer at once.
        pointerX_ = centre.x;
        input.QueuePress(kPointer, centre);
        input.QueueMove(kPointer, {pointerX_ + threshold + 1.0f, centre.y});
        input.QueueMove(kPointer, {pointerX_, centre.y});
        steering_ = true;
        return;
    }
    const float d = aim - current;
    if (std::fabs(d) < 0.05f) return;
    pointerX_ += GameController::DragFor(d, DataManager::Instance().UserData.sensitivityNum);
    input.QueueMove(kPointer, {pointerX_, centre.y});
}

RunResult Simulation::Play(Bot& bot, ReviveChoice revive, const FrameBack& onFrame) {
    return Play(bot, [revive](int) { return revive; }, onFrame);
}

RunResult Simulation::Play(Bot& bot, const std::function<ReviveChoice(int offer)>& revive, const FrameBack& onFrame) {
    RunResult result;
    result.song = GlobalManager::Instance().GameMusicId;
    const auto wallStart = std::chrono::steady_clock::now();
    GameController& gc = game();
    bool touchedOnce = false;
    bool wasRunning = false;
    bool wasReviving = false;
    engine::Weak<engine::Node> answered;  // the revival offer already answered
    const double limit = gc.MusicDurationTime + kStallSeconds;
    double frameTime = 0.0;
    double nextTapAt = 0.0;
    int offers = 0;
    engine::Node* settlement = nullptr;
    while (!stopped_ && !(settlement = Panel(PanelName::SettlementPanel))) {
        if (engine::Node* offer = Panel(PanelName::RevivalPanel)) {
            ReleaseSteering();
            if (answered.get() != offer) {
                answered = offer;
                const ReviveChoice choice = revive(offers++);
                const bool canPay = DiamondManager::Instance().DiamondNum >= RevivalPanel::kRevivalPrice;
                if (choice == ReviveChoice::Diamonds && canPay) Click(offer->Find("coinBtn"));
                else if (choice == ReviveChoice::Video) Click(offer->Find("videoBtn"));
            }
        } else if (gc.allowTouch() && !gc.GameStartFlag) {
            // One tap, then time for the music to start before another.
            if ((!touchedOnce || bot.touchesAfterStart()) && frameTime >= nextTapAt) {
                touchedOnce = true;
                nextTapAt = frameTime + kTapPatience;
                Tap();
                frameTime += options_.frameSeconds;
                continue;
            }
        } else {
            SteerWith(bot);
        }
        Tick();
        frameTime += options_.frameSeconds;
        const bool running = gc.GameStartFlag;
        if (wasRunning && !running && !gc.GameFinish && !gc.gamePauseFlag()) ++result.crashes;
        if (!wasReviving && gc.gameRevivalFlag()) ++result.revivals;
        wasRunning = running;
        wasReviving = gc.gameRevivalFlag();
        if (onFrame) onFrame(gc);
        if (gc.MusicCurrentTime == 0.0f ? frameTime > kStallSeconds : frameTime > limit + 10.0 * (result.crashes + 1)) break;
    }
    ReleaseSteering();
    result.score = gc.Score;
    result.allScore = gc.AllScore;
    result.maxCombo = gc.maxCombo();
    result.tilesMet = gc.tilesMet();
    result.tilesMissed = gc.tilesMissed();
    result.finished = gc.GameFinish;
    result.songSeconds = gc.MusicCurrentTime;
    if (settlement)
        if (auto* panel = settlement->GetComponent<SettlementPanel>()) {
            result.stars = panel->starNum();
            result.diamondsWon = panel->diamondsWon();
        }
    // The results screen stores its progress as it comes up.
    Json record;
    if (const auto& item = MusicManager::Instance().GetMusicItemById(result.song); item.musicData) to_json(record, *item.musicData);
    result.progress = nlohmann::json::parse(record.dump());
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return result;
}

}  // namespace lumo::app
