#include "app/simulation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/random/random.h"
#include "engine/time/time.h"
#include "engine/scene/engine.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "music/audio_manager.h"
#include "music/music_manager.h"
#include "player/player.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
#include "run/game_controller.h"
#include "shared/global_manager.h"
#include "test_support.h"
#include "shared/repeated_chart.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/scene/engine.h"
#include "engine/input/pointer_input.h"
#include "engine/net/web_client.h"
#include "engine/ui/event_system.h"
#include "framework/core/event_center.h"
#include "shared/run_music.h"
#include "tables/all_tables.h"
#include "tables/table_helper.h"
#include "engine/ui/text.h"
#include "music/download_manager.h"
#include "screens/load_assets.h"
#include "tiles/tempo_base.h"
#include "tiles/tempo_ctr.h"
#include "chart/tile_reach.h"
#include "track/barrier_ctr.h"
#include "track/break_line.h"
#include "track/jump_road.h"
#include "track/road.h"
#include "track/road_builder.h"
#include "track/road_ctr.h"
#include "track/road_side.h"
#include "panels/panel_manager.h"

namespace lumo::app {
namespace {

// One start-up for the whole suite: the game as a player meets it, on the bundled content, with
// a data folder of its own. Each test loads the songs it plays.
class SimulationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new storage_test::TempFolder();
        engine::DataFolder::SetOverride(data_->path());
        engine::PlayerPrefs::Close();
        sim_ = new Simulation({});
        sim_->StartUp();
    }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
        delete data_;
        data_ = nullptr;
    }
    static Simulation& Sim() { return *sim_; }
    static GameController& Load(const std::string& song, std::uint64_t seed) {
        engine::Random::Seed(seed);  // barriers and lanes are drawn: the same run each time
        return Sim().LoadSong(song);
    }
    static void SetBalanceAtLeast(int diamonds) {
        DiamondManager& counter = DiamondManager::Instance();
        if (counter.DiamondNum < diamonds) counter.AddDiamond(diamonds - counter.DiamondNum);
    }
    static MusicData Record(const std::string& song) { return *MusicManager::Instance().GetMusicItemById(song).musicData; }

    static inline storage_test::TempFolder* data_ = nullptr;
    static inline Simulation* sim_ = nullptr;
};

TEST_F(SimulationTest, EveryBundledSongPlayedPerfectlyScoresNearItsMaximumForFiveStars) {
    const auto& table = *MusicManager::Instance().DownloadMusicTable();
    ASSERT_EQ(table.size(), 6u);
    std::set<std::string> offered;
    for (const auto& row : table) {
        // Every tile of every bundled chart is in reach: the perfect bot meets them all, whatever
        // lanes and barriers the seed draws.
        int best = 0;
        for (const std::uint64_t seed : {5u, 1u}) {
            SCOPED_TRACE(row->musicId + " seed " + std::to_string(seed));
            Load(row->musicId, seed);
            auto bot = MakeBot("perfect");
            const RunResult r = Sim().Play(*bot, ReviveChoice::Never);
            EXPECT_TRUE(r.finished);
            EXPECT_EQ(r.crashes, 0);
            EXPECT_EQ(r.tilesMissed, 0);
            ASSERT_GT(r.allScore, 0);
            EXPECT_GE(r.score, r.allScore * 95 / 100) << r.score << " of " << r.allScore;
            EXPECT_EQ(r.stars, 5);
            EXPECT_GT(r.diamondsWon, 0);
            EXPECT_TRUE(r.progress["isFinish"].get<bool>());
            EXPECT_EQ(r.progress["starNum"].get<int>(), 5);
            best = std::max(best, r.score);
            EXPECT_EQ(r.progress["bestScore"].get<int>(), best);
            EXPECT_TRUE(r.progress["isPlayed"].get<bool>());
            offered.insert(Sim().game().LockMusicId);
        }
    }
    // Run after run the song offered next moves on instead of repeating one.
    EXPECT_GT(offered.size(), 1u);
}

TEST_F(SimulationTest, ALazyRunRevivesForDiamondsThenByVideoThenGivesUp) {
    const std::string song = "demo06";
    MusicData before = Record(song);
    before.starNum = 0;
    before.bestScore = 0;
    before.isFinish = false;
    MusicManager::Instance().SetMusicData(before);
    SetBalanceAtLeast(500);
    Load(song, 5);
    auto bot = MakeBot("lazy");
    std::vector<int> balances;
    const RunResult r = Sim().Play(*bot, [&](int offer) {
        balances.push_back(DiamondManager::Instance().DiamondNum);
        return offer == 0 ? ReviveChoice::Diamonds : offer == 1 ? ReviveChoice::Video : ReviveChoice::Never;
    });
    ASSERT_EQ(balances.size(), 3u) << "three crashes, each offered a revival";
    EXPECT_EQ(balances[1], balances[0] - 200) << "the first revival is paid for";
    EXPECT_EQ(balances[2], balances[1]) << "the video revival costs nothing";
    EXPECT_EQ(r.crashes, 3);
    EXPECT_EQ(r.revivals, 2);
    EXPECT_FALSE(r.finished);
    EXPECT_GT(r.tilesMissed, 0);
    const MusicData after = Record(song);
    EXPECT_EQ(after.starNum, r.stars);
    EXPECT_EQ(after.bestScore, r.score);
    EXPECT_GT(after.bestScore, 0);
    EXPECT_FALSE(after.isFinish);
}

TEST_F(SimulationTest, PauseThenContinueThenATouchResumesTheMusicWhereItStopped) {
    GameController& gc = Load("demo02", 7);
    Sim().Tap();
    for (int i = 0; i < 150; ++i) Sim().Tick();
    ASSERT_TRUE(gc.GameStartFlag);
    AudioManager& music = AudioManager::Instance();
    Sim().Click(gc.Game2D->Find("pauseBtn"));
    ASSERT_NE(Sim().Panel("GameSettingPanel"), nullptr);
    const float stoppedAt = music.GetCurrentTime();
    const float clockAt = gc.MusicCurrentTime;
    EXPECT_GT(stoppedAt, 2.0f);
    for (int i = 0; i < 60; ++i) Sim().Tick();
    EXPECT_FLOAT_EQ(music.GetCurrentTime(), stoppedAt);
    EXPECT_FLOAT_EQ(gc.MusicCurrentTime, clockAt);

    Sim().Click(Sim().Panel("GameSettingPanel")->Find("backBord/continueBtn"));
    for (int i = 0; i < 40; ++i) Sim().Tick();
    ASSERT_TRUE(gc.allowTouch());
    EXPECT_FALSE(gc.GameStartFlag) << "continue waits for the next touch";
    EXPECT_FLOAT_EQ(music.GetCurrentTime(), stoppedAt);
    Sim().Tap();
    EXPECT_TRUE(gc.GameStartFlag);
    for (int i = 0; i < 30; ++i) Sim().Tick();
    EXPECT_NEAR(music.GetCurrentTime(), stoppedAt + 0.5f, 0.1f) << "on from where it stopped, not from the start";
    EXPECT_NEAR(gc.MusicCurrentTime, music.GetCurrentTime(), 0.1f);

    auto bot = MakeBot("perfect");
    const RunResult r = Sim().Play(*bot, ReviveChoice::Never);
    EXPECT_TRUE(r.finished);
}

// Notes where the runner stands around each drawn frame: registered before the run's runner,
// it sees the fixed step's place first and last, and the drawn place in between.
class PoseWatch final : public engine::DrawnPose, public engine::FramePass {
public:
    void ShowDrawn() override { simulated = Where(); }
    void Run() override {
        drawn = Where();
        if (GameController::HasInstance()) drawnClock = GameController::Instance().drawnTime();
    }
    void RestoreSimulated() override { restored = Where(); }
    static glm::vec3 Where() {
        engine::Node* runner = GameController::HasInstance() ? GameController::Instance().runner() : nullptr;
        return runner ? runner->position() : glm::vec3(0.0f);
    }
    glm::vec3 simulated{0.0f}, drawn{0.0f}, restored{0.0f};
    float drawnClock = 0.0f;
};

TEST_F(SimulationTest, WhatIsDrawnFollowsTheMusicBetweenFixedStepsThroughPauseRevivalAndReplay) {
    engine::Engine& eng = Sim().engine();
    PoseWatch watch;
    eng.AddDrawnPose(&watch);
    eng.SetRenderPass(&watch);
    struct Unwatch {
        engine::Engine& eng;
        PoseWatch& watch;
        ~Unwatch() {
            eng.SetRenderPass(nullptr);
            eng.RemoveDrawnPose(&watch);
        }
    } unwatch{eng, watch};
    GameController& gc = Load("demo02", 7);
    AudioManager& music = AudioManager::Instance();
    float worstDrawn = 0.0f, worstFixed = 0.0f, worstPlace = 0.0f;
    int drawnFrames = 0;
    auto ride = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            Sim().Tick();
            // Nobody steers: a barrier the seed puts in the runner's lane would end the ride.
            if (BarrierCtr* barriers = gc.BarrierCtr.get())
                for (int b = 0; b < barriers->barrierCount(); ++b) barriers->RecycleBarrier(b);
            if (!gc.GameStartFlag) continue;
            const float heard = music.GetCurrentTime();
            worstDrawn = std::max(worstDrawn, std::fabs(gc.drawnTime() - heard));
            worstFixed = std::max(worstFixed, std::fabs(gc.MusicCurrentTime - heard));
            ASSERT_EQ(watch.restored, watch.simulated) << "the fixed step's place comes back exactly";
            const float share = watch.drawnClock / gc.MusicDurationTime;
            worstPlace = std::max(worstPlace, glm::distance(watch.drawn, gc.RoadCtr->GetSamplePoint(share).Position));
            drawnFrames += watch.drawnClock != gc.MusicCurrentTime;
        }
    };
    auto tapUntilRunning = [&] {
        for (int i = 0; i < 10 && !gc.GameStartFlag; ++i) {
            Sim().Tap();
            ride(20);
        }
        ASSERT_TRUE(gc.GameStartFlag);
    };
    tapUntilRunning();
    ride(240);
    // Pause and continue from the settings screen.
    Sim().Click(gc.Game2D->Find("pauseBtn"));
    ride(30);
    Sim().Click(Sim().Panel("GameSettingPanel")->Find("backBord/continueBtn"));
    ride(30);
    tapUntilRunning();
    ride(240);
    // A crash and a revival.
    gc.CrashTempo(gc.tilesMet() + gc.tilesMissed());
    gc.StopForCrash();
    ride(30);
    gc.GameRevival();
    tapUntilRunning();
    ride(240);
    // A replay from the start.
    gc.GameRePlay();
    tapUntilRunning();
    ride(240);
    EXPECT_LE(worstDrawn, 0.001f) << "seconds between the drawn clock and the music";
    EXPECT_GT(worstFixed, 0.01f) << "the fixed-step clock alone lags by most of a frame";
    EXPECT_LT(worstPlace, 0.01f) << "road units between the drawn runner and the road at the drawn clock";
    EXPECT_GT(drawnFrames, 100) << "frames drawn between fixed steps";
}

// The player's audio offset holds the run clock back against the music: with +100 ms every tile
// meets the runner when the music is 100 ms further on.
TEST_F(SimulationTest, AnAudioOffsetMakesTheTilesMeetTheRunnerThatMuchLaterInTheSong) {
    auto metAt = [&](std::int32_t offsetMs) {
        DataManager::Instance().UserData.audioOffsetMs = offsetMs;
        GameController& gc = Load("demo03", 3);
        std::vector<float> met(gc.tempoPointList()->size(), -1.0f);
        auto bot = MakeBot("perfect");
        Sim().Play(*bot, ReviveChoice::Never, [&](const GameController& g) {
            const TempoCtr* tiles = g.tempoCtr();
            for (std::size_t i = 0; i < met.size(); ++i) {
                if (met[i] >= 0.0f) continue;
                const engine::Node* tile = tiles->TileAt(static_cast<int>(i));
                const auto* judged = tile ? tile->GetComponent<TempoBase>() : nullptr;
                if (judged && judged->HasGet) met[i] = AudioManager::Instance().GetCurrentTime();
            }
        });
        return met;
    };
    const std::vector<float> plain = metAt(0), late = metAt(100);
    DataManager::Instance().UserData.audioOffsetMs = 0;
    std::vector<float> shift;
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (plain[i] >= 0.0f && late[i] >= 0.0f) shift.push_back(late[i] - plain[i]);
    ASSERT_GT(shift.size(), plain.size() * 9 / 10) << "tiles met in both runs";
    std::sort(shift.begin(), shift.end());
    EXPECT_NEAR(shift[shift.size() / 2], 0.100f, 0.002f) << "median shift in song seconds";
    EXPECT_NEAR(shift[shift.size() / 20], 0.100f, 0.021f) << "5th percentile";
    EXPECT_NEAR(shift[shift.size() * 19 / 20], 0.100f, 0.021f) << "95th percentile";
}

TEST_F(SimulationTest, AReplayKeepsTheRoadAndMakesAFreshRunner) {
    GameController& gc = Load("demo01", 11);
    auto bot = MakeBot("perfect");
    const RunResult first = Sim().Play(*bot, ReviveChoice::Never);
    ASSERT_TRUE(first.finished) << first.ToJson().dump();
    // Every piece the road has made, on the road or back in its pool.
    auto allPieces = [] {
        std::set<engine::Node*> found;
        auto& scene = engine::Engine::Instance().scene();
        for (std::size_t r = 0; r < scene.rootCount(); ++r) {
            std::vector<engine::Component*> parts;
            scene.rootNode(r)->GetComponentsInChildren(parts, true);
            for (engine::Component* c : parts)
                if (dynamic_cast<Road*>(c) || dynamic_cast<RoadSide*>(c) || dynamic_cast<JumpRoad*>(c) ||
                    dynamic_cast<BreakLine*>(c))
                    found.insert(c->node());
        }
        return found;
    };
    const std::set<engine::Node*> pieces = allPieces();
    ASSERT_FALSE(pieces.empty());
    const std::uint64_t builds = RoadBuilder::BuildCount();
    const std::size_t samples = gc.RoadCtr->roadSampleCount();
    const std::vector<JumpRampLayout> ramps = gc.RoadCtr->jumpRoadList();
    const engine::Weak<engine::Node> oldRunner = gc.PlayerTransform;
    const std::string offeredFirst = gc.LockMusicId;

    engine::Node* results = Sim().Panel("SettlementPanel");
    ASSERT_NE(results, nullptr);
    Sim().Click(results->Find("bottomArea/retryBtn"));
    Sim().Tick();
    EXPECT_TRUE(gc.IsRePlay);
    EXPECT_FALSE(oldRunner) << "the old runner is gone";
    ASSERT_TRUE(gc.PlayerTransform);
    EXPECT_EQ(gc.MusicCurrentTime, 0.0f);
    EXPECT_EQ(gc.Score, 0);
    // The road is not built again: the same curve and ramps, and the pieces back on it at its
    // start are taken from their pools.
    EXPECT_EQ(RoadBuilder::BuildCount(), builds);
    EXPECT_EQ(gc.RoadCtr->roadSampleCount(), samples);
    ASSERT_EQ(gc.RoadCtr->jumpRoadList().size(), ramps.size());
    for (std::size_t j = 0; j < ramps.size(); ++j) EXPECT_EQ(gc.RoadCtr->jumpRoadList()[j].modelX, ramps[j].modelX);
    EXPECT_EQ(allPieces(), pieces);
    ASSERT_NE(gc.RoadCtr->roadList().front().get(), nullptr) << "the first piece is on the road again";
    for (std::size_t i = 0; i < gc.Road->childCount(); ++i) {
        engine::Node* piece = gc.Road->child(i);
        if (piece->GetComponent<Road>()) {
            EXPECT_TRUE(pieces.contains(piece)) << piece->name();
        }
    }
    EXPECT_NE(gc.LockMusicId, offeredFirst) << "the next offer moves on";

    const RunResult second = Sim().Play(*bot, ReviveChoice::Never);
    EXPECT_TRUE(second.finished);
    EXPECT_GE(second.score, second.allScore * 95 / 100);
}

// A start of a run reads its chart once and lays its road out once, from the catalogue or from a
// chart file; a replay does neither again.
TEST_F(SimulationTest, EachStartParsesTheChartOnceAndLaysItsRoadOutOnce) {
    struct Counts {
        std::uint64_t parses = ParseMusicJsonCount();
        std::uint64_t builds = RoadBuilder::BuildCount();
    };
    auto bot = MakeBot("perfect");
    const Counts before;
    Load("demo02", 3);
    const RunResult first = Sim().Play(*bot, ReviveChoice::Never);
    ASSERT_TRUE(first.finished);
    EXPECT_EQ(ParseMusicJsonCount() - before.parses, 1u);
    EXPECT_EQ(RoadBuilder::BuildCount() - before.builds, 1u);

    Sim().Click(Sim().Panel("SettlementPanel")->Find("bottomArea/retryBtn"));
    ASSERT_TRUE(Sim().game().IsRePlay);
    EXPECT_TRUE(Sim().Play(*bot, ReviveChoice::Never).finished);
    EXPECT_EQ(ParseMusicJsonCount() - before.parses, 1u) << "a replay reads nothing again";
    EXPECT_EQ(RoadBuilder::BuildCount() - before.builds, 1u);

    const auto copy = data_->path() / "counted.json";
    std::filesystem::copy_file(std::string(LUMO_FIXTURES) + "/charts/valid.json", copy);
    const Counts file;
    const std::string id = Sim().AddChartSong(copy.string(), std::nullopt);
    Load(id, 3);
    EXPECT_TRUE(Sim().Play(*bot, ReviveChoice::Never).finished);
    EXPECT_EQ(ParseMusicJsonCount() - file.parses, 1u) << "the run takes the chart the file was checked as";
    EXPECT_EQ(RoadBuilder::BuildCount() - file.builds, 1u);
}

TEST_F(SimulationTest, AChartFileIsPlayedAsAFreeSongAndABrokenOneIsRefusedNamingTheFile) {
    const std::string id = Sim().AddChartSong(std::string(LUMO_FIXTURES) + "/charts/valid.json", std::nullopt);
    EXPECT_EQ(id, "valid");
    Load(id, 2);
    auto bot = MakeBot("perfect");
    const RunResult r = Sim().Play(*bot, ReviveChoice::Never);
    EXPECT_TRUE(r.finished) << "silence as long as the chart carries the run to its end";
    EXPECT_GE(static_cast<float>(r.songSeconds), Sim().game().MusicDurationTime);
    EXPECT_TRUE(r.progress["isPlayed"].get<bool>());

    const auto bad = data_->path() / "broken.json";
    {
        std::ofstream out(bad);
        out << "{\"PointData\": [{\"title\": \"Road\", \"data\": [{\"startTime\": \"soon\"}]}]}";
    }
    try {
        Sim().AddChartSong(bad.string(), std::nullopt);
        FAIL() << "a broken chart was taken";
    } catch (const SimulationInputError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.json"), std::string::npos) << e.what();
    }
    EXPECT_THROW(Sim().LoadSong("no-such-song"), SimulationInputError);
}

// A chart without audio is played over silence as long as its run, however late its events end;
// the silence is made as it plays.
TEST_F(SimulationTest, TheSilenceOfAChartLastsItsRun) {
    const auto path = data_->path() / "late_tile.json";
    std::ofstream(path) << R"({"PointData":[{"title":"Road","data":[{"tag":"Road_Reset","startTime":0,"endTime":0},)"
                           R"({"tag":"Road_Reset","startTime":10,"endTime":10}]},)"
                           R"({"title":"Tempo","data":[{"tag":"Tempo_n","startTime":1,"endTime":86400}]}]})";
    Load(Sim().AddChartSong(path.string(), std::nullopt), 2);
    const auto& clip = GlobalManager::Instance().MusicClip;
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->length(), 12.0f, 0.01f);
    EXPECT_TRUE(clip->streamed());
    auto bot = MakeBot("perfect");
    EXPECT_TRUE(Sim().Play(*bot, ReviveChoice::Never).finished);
}

TEST_F(SimulationTest, APerfectRunnerRidesAHeldTrailAndIsPaidAlongIt) {
    // The fixture's trail is not held, so it is never laid; the same chart with it held is.
    nlohmann::json chart = nlohmann::json::parse(std::ifstream(std::string(LUMO_FIXTURES) + "/charts/valid.json"));
    const auto plain = data_->path() / "trail_plain.json";
    std::ofstream(plain) << chart.dump();
    int trails = 0;
    for (auto& track : chart["PointData"])
        for (auto& point : track["data"])
            if (point["tag"] == "Tempo_tr") {
                point["longPress"] = true;
                ++trails;
            }
    ASSERT_EQ(trails, 1);
    const auto held = data_->path() / "trail_held.json";
    std::ofstream(held) << chart.dump();

    auto bot = MakeBot("perfect");
    Load(Sim().AddChartSong(plain.string(), std::nullopt), 2);
    const RunResult without = Sim().Play(*bot, ReviveChoice::Never);
    const std::string heldId = Sim().AddChartSong(held.string(), std::nullopt);
    // The replay rides the trail object the first run put back in its pool.
    for (int run = 0; run < 2; ++run) {
        Load(heldId, 2);
        const RunResult with = Sim().Play(*bot, ReviveChoice::Never);
        ASSERT_TRUE(without.finished && with.finished) << "run " << run;
        EXPECT_EQ(with.allScore, without.allScore) << "a trail counts toward the maximum either way";
        // 2 s of trail is worth 260; the ride starts just inside it and ends at 99 % of it.
        EXPECT_GE(with.score - without.score, 200) << "run " << run << ": " << without.score << " then " << with.score;
        EXPECT_EQ(with.tilesMissed, 0) << "run " << run;
    }
}

// Every tile of a long run is judged exactly once and none lingers behind the runner, even when
// tiles that are never resolved (trails that are not held) keep the resolved count behind.
TEST_F(SimulationTest, EveryTileOfALongChartIsJudgedExactlyOnce) {
    constexpr float kSeconds = 90.0f;
    nlohmann::json tempo = nlohmann::json::array();
    for (float t : {1.0f, 20.0f, 50.0f}) tempo.push_back({{"tag", "Tempo_tr"}, {"startTime", t}, {"endTime", t + 0.5f}});
    for (int k = 0; 2.0f + 0.5f * static_cast<float>(k) < kSeconds - 2.0f; ++k) {
        const float t = 2.0f + 0.5f * static_cast<float>(k);
        tempo.push_back({{"tag", k % 7 == 3 ? "Tempo_p" : "Tempo_n"}, {"startTime", t}, {"endTime", t}});
    }
    std::sort(tempo.begin(), tempo.end(),
              [](const nlohmann::json& a, const nlohmann::json& b) { return a["startTime"] < b["startTime"]; });
    const nlohmann::json chart = {
        {"PointData",
         {{{"title", "Road"},
           {"data",
            {{{"tag", "Road_Reset"}, {"startTime", 0}, {"endTime", 0}},
             {{"tag", "Road_Reset"}, {"startTime", kSeconds}, {"endTime", kSeconds}}}}},
          {{"title", "Tempo"}, {"data", tempo}}}}};
    const auto path = data_->path() / "long_run.json";
    std::ofstream(path) << chart.dump();
    Load(Sim().AddChartSong(path.string(), std::nullopt), 3);

    const auto& list = *Sim().game().tempoPointList();
    std::vector<int> judged(list.size(), 0);
    std::vector<char> wasJudged(list.size(), 0);
    float worstLinger = 0.0f;
    auto bot = MakeBot("perfect");
    const RunResult r = Sim().Play(*bot, ReviveChoice::Never, [&](const GameController& gc) {
        const TempoCtr* tiles = gc.tempoCtr();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const engine::Node* tile = tiles->TileAt(static_cast<int>(i));
            const auto* base = tile ? tile->GetComponent<TempoBase>() : nullptr;
            if (!base) continue;
            const bool now = base->HasGet || base->IsMiss;
            if (now && !wasJudged[i]) ++judged[i];
            wasJudged[i] = now;  // a tile put back on the road starts unjudged
            worstLinger = std::max(worstLinger, gc.MusicCurrentTime - list[i].startTime);
        }
    });
    ASSERT_TRUE(r.finished);
    std::size_t tiles = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].tag == "Tempo_tr") {
            EXPECT_EQ(judged[i], 0) << "a trail that is not held is never laid";
            continue;
        }
        ++tiles;
        EXPECT_EQ(judged[i], 1) << "tile " << i << " at " << list[i].startTime << " s";
    }
    EXPECT_EQ(r.tilesMet + r.tilesMissed, static_cast<int>(tiles));
    EXPECT_LE(worstLinger, TempoCtr::LeftBehind + 0.1f) << "a tile stayed on the road behind the runner";
}

// The reach model against the game: pairs of tiles ever further apart across the road and in
// time, their lanes set after the game drew them. The perfect bot meets the second tile wherever
// steering at the limit (SteeringSteps, from where the runner met the first) gets there in time,
// and misses it wherever it does not, to the fixed step.
TEST_F(SimulationTest, ThePerfectBotMeetsATileExactlyWhereSteeringAtTheLimitGetsThereInTime) {
    struct Pair {
        int from, to;  // lanes
        float gap;
    };
    std::vector<Pair> pairs;
    // Inwards and outwards a lane, two lanes, the whole road.
    for (const auto& [from, to] : {std::pair{1, 2}, {2, 3}, {1, 0}, {0, 2}, {3, 0}})
        for (int k = 2; k <= 18; ++k) pairs.push_back({from, to, 0.02f * static_cast<float>(k)});
    nlohmann::json tempo = nlohmann::json::array();
    float t = 6.0f;  // the first ones come on the road after their lanes are set
    for (const Pair& p : pairs) {
        tempo.push_back({{"tag", "Tempo_n"}, {"startTime", t}, {"endTime", t}});
        tempo.push_back({{"tag", "Tempo_n"}, {"startTime", t + p.gap}, {"endTime", t + p.gap}});
        t += p.gap + 1.5f;
    }
    const nlohmann::json chart = {
        {"PointData",
         {{{"title", "Road"},
           {"data", {{{"tag", "Road_Reset"}, {"startTime", 0}, {"endTime", 0}}, {{"tag", "Road_Reset"}, {"startTime", t}, {"endTime", t}}}}},
          {{"title", "Tempo"}, {"data", tempo}}}}};
    const auto path = data_->path() / "reach_pairs.json";
    std::ofstream(path) << chart.dump();
    Load(Sim().AddChartSong(path.string(), std::nullopt), 7);
    MusicPointList& list = *Sim().game().tempoPointList();
    ASSERT_EQ(list.size(), 2 * pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        list[2 * i].roadNum = pairs[i].from;
        list[2 * i + 1].roadNum = pairs[i].to;
    }

    std::vector<char> met(list.size(), 0), judged(list.size(), 0);
    std::vector<float> metAt(list.size(), 0.0f);
    auto bot = MakeBot("perfect");
    const RunResult r = Sim().Play(*bot, ReviveChoice::Never, [&](const GameController& gc) {
        // No barriers: they would hold the runner in its lane.
        if (BarrierCtr* barriers = GameController::Instance().BarrierCtr.get())
            for (int b = 0; b < barriers->barrierCount(); ++b) barriers->RecycleBarrier(b);
        const TempoCtr* tiles = gc.tempoCtr();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const engine::Node* tile = tiles->TileAt(static_cast<int>(i));
            const auto* base = tile ? tile->GetComponent<TempoBase>() : nullptr;
            if (!base || judged[i] || !(base->HasGet || base->IsMiss)) continue;
            judged[i] = 1;
            met[i] = base->HasGet;
            metAt[i] = gc.PlayerPlayer->LocalPosX();
        }
    });
    ASSERT_TRUE(r.finished);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        SCOPED_TRACE(testing::Message() << "lane " << p.from << " to " << p.to << ", " << p.gap << " s apart");
        ASSERT_TRUE(judged[2 * i] && met[2 * i]) << "the first tile of a pair is always met";
        ASSERT_TRUE(judged[2 * i + 1]);
        const double need = SteeringSteps(metAt[2 * i], TempoBase::LaneOffset(p.to)) * engine::Time::kFixedStep;
        // Half a step for the gaps' rounding: the line falls on whole steps.
        EXPECT_EQ(static_cast<bool>(met[2 * i + 1]), p.gap >= need - engine::Time::kFixedStep / 2)
            << "steering needs " << need << " s from " << metAt[2 * i];
    }
}

// A longer chart keeps no more of the game alive: two copies of the densest song end to end set
// up with the live components of one, and run their second copy with as many as their first.
TEST_F(SimulationTest, ALongerChartKeepsNoMoreOfTheGameAlive) {
    const nlohmann::json densest = test::BundledChart(LUMO_SOURCE_DIR, "demo06");
    auto live = [] { return engine::Engine::Instance().runningComponentCount(); };
    std::size_t setUp[2] = {};
    test::RepeatedChart twice;
    for (int copies : {1, 2}) {
        const test::RepeatedChart chart = test::RepeatChart(densest, copies);
        const auto path = data_->path() / ("densest_x" + std::to_string(copies) + ".json");
        std::ofstream(path) << chart.text;
        Load(Sim().AddChartSong(path.string(), std::nullopt), 4);
        setUp[copies - 1] = live();
        if (copies == 2) twice = chart;
    }
    EXPECT_LE(setUp[1], setUp[0] + 5) << "set up for one copy: " << setUp[0];

    // The same moment of each copy: 90 s into it.
    std::size_t at[2] = {};
    auto bot = MakeBot("perfect");
    const RunResult r = Sim().Play(*bot, ReviveChoice::Video, [&](const GameController& gc) {
        for (int k = 0; k < 2; ++k)
            if (at[k] == 0 && gc.MusicCurrentTime >= twice.period * static_cast<float>(k) + 90.0f) at[k] = live();
    });
    ASSERT_TRUE(r.finished) << r.ToJson().dump();
    ASSERT_GT(at[0], 0u);
    ASSERT_GT(at[1], 0u);
    EXPECT_LE(at[1], at[0] + at[0] / 10) << "the first copy had " << at[0];
}

TEST_F(SimulationTest, TheGameLoadersReportDoneOnlyWhenAllFourAreInPlace) {
    GlobalManager::Instance().GameMusicId = "demo01";
    // The song's audio is already in memory after a run, so its loader finishes at once.
    DownloadManager::Instance().KeepAudioClip("demo01", engine::AudioClip::FromPcm("demo01", std::vector<float>(100), 1, 1000));
    std::vector<float> reports;
    LoadAssets::Instance().LoadGameRes([&](float p) { reports.push_back(p); });
    for (int i = 0; i < 600 && reports.size() < 4; ++i) Sim().Tick();
    EXPECT_EQ(reports, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    DownloadManager::Instance().ClearAudioClips("demo01");  // later runs take the real song again
}

TEST_F(SimulationTest, ARunWhoseChartFailsToLoadTipsTheReasonAndLeavesTheLoadingScreen) {
    const auto chart = data_->path() / "shifting.json";
    std::filesystem::copy_file(std::string(LUMO_FIXTURES) + "/charts/valid.json", chart);
    const std::string id = Sim().AddChartSong(chart.string(), std::nullopt);
    {
        std::ofstream out(chart, std::ios::trunc);  // changed on the server after it was listed
        out << "{\"PointData\": 7}";
    }
    try {
        Sim().LoadSong(id);
        FAIL() << "a broken chart was loaded";
    } catch (const SimulationInputError& e) {
        EXPECT_NE(std::string(e.what()).find("shifting.json"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(GlobalManager::Instance().IsGaming);
    EXPECT_EQ(Sim().Panel("GameLoadPanel"), nullptr) << "no loading screen left standing";
    engine::Node* top = PanelManager::Instance().Layer(PanelHierarchy::Top);
    ASSERT_GT(top->childCount(), 0u);
    const auto* tip = top->child(top->childCount() - 1)->Find("text")->GetComponent<engine::ui::Text>();
    EXPECT_NE(tip->text.find("shifting.json"), std::string::npos) << tip->text;
    // The game can be loaded again afterwards.
    EXPECT_TRUE(Load("demo02", 5).allowTouch());
}

// A game owns the services it made: when it ends they all end, and the next game in the same
// process starts from nothing, without a list of services to reset.
TEST(SimulationServices, AGameEndsEveryServiceItMadeAndTheNextStartsClean) {
    storage_test::TempFolder data;
    engine::DataFolder::SetOverride(data.path());
    engine::PlayerPrefs::Close();
    const auto made = [] {
        return std::vector<bool>{GlobalManager::HasInstance(),          DataManager::HasInstance(),
                                 MusicManager::HasInstance(),           DownloadManager::HasInstance(),
                                 AudioManager::HasInstance(),           PanelManager::HasInstance(),
                                 LoadAssets::HasInstance(),             framework::EventCenter::HasInstance(),
                                 engine::ui::EventSystem::HasInstance(), engine::input::PointerInput::HasInstance(),
                                 engine::AudioMixer::HasInstance(),     engine::WebClient::HasInstance(),
                                 AllTables::HasInstance(),              TableHelper::IsBuilt(),
                                 RunMusic::HasInstance()};
    };
    {
        Simulation sim({});
        sim.StartUp();
        EXPECT_EQ(made(), std::vector<bool>(15, true));
        GlobalManager::Instance().PlayingMusicId = "left over";
        DataManager::Instance().UserData.diamondNum = 12345;  // in memory only
    }
    EXPECT_EQ(made(), std::vector<bool>(15, false));
    {
        Simulation next({});
        EXPECT_TRUE(GlobalManager::Instance().PlayingMusicId.empty());
        EXPECT_EQ(DataManager::Instance().UserData.diamondNum, 0) << "read from the store, not kept in memory";
    }
    engine::PlayerPrefs::Close();
    engine::DataFolder::ClearOverride();
}

}  // namespace
}  // namespace lumo::app
