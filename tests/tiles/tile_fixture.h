#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "engine/random/random.h"
#include "engine/scene/node.h"
#include "framework/core/event_center.h"
#include "framework/core/vibration_util.h"
#include "run/game_controller.h"
#include "run/name_tables.h"
#include "screens/fab_manager.h"
#include "test_support.h"
#include "tiles/tempo_ctr.h"
#include "tiles/tile_rider.h"
#include "track/road_ctr.h"

namespace lumo::tiles_test {

inline MusicPoint Ev(std::string tag, float start, float end = -1.0f, bool held = false) {
    MusicPoint p;
    p.tag = std::move(tag);
    p.startTime = start;
    p.endTime = end < 0.0f ? start : end;
    p.longPress = held;
    return p;
}

// Stands in for the runner: a sideways offset the test sets, and what the tiles asked of it.
class FakeRider final : public engine::Component, public TileRider {
public:
    float LocalPosX() const override { return x; }
    void SetPlayerFlashPosX(float to) override { flashTo.push_back(to); }
    void SetActionTime(float seconds) override { actionTimes.push_back(seconds); }
    float x = 0.0f;
    std::vector<float> flashTo;
    std::vector<float> actionTimes;
};

// Stands in for the barrier controller.
class FakeBarriers final : public engine::Component, public TileBarrierMaker {
public:
    struct Offer {
        engine::Node* tile;
        float x;
        int number;
    };
    void CreateBarrier(engine::Node* tile, float x, int number) override { offers.push_back({tile, x, number}); }
    std::vector<Offer> offers;
};

class CountingHaptics final : public framework::Haptics {
public:
    void Pulse(float, float) override { ++pulses; }
    void Continuous(float, float, float) override {}
    int pulses = 0;
};

// An idle run controller (no start-up) with the road, the tile controller and a fake barrier
// controller on its node, a straight road of `kRoadSeconds` and a fake runner under "Game_3D".
class TileTest : public test::EngineTest {
protected:
    static constexpr float kRoadSeconds = 30.0f;

    void SetUp() override {
        EngineTest::SetUp();
        framework::EventCenter::ResetForTests();
        engine::Random::Seed(7);
        haptics = std::make_shared<CountingHaptics>();
        framework::VibrationUtil::SetBackend(haptics);
        framework::VibrationUtil::SetEnabledQuery(nullptr);
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
        auto load = FabManager::Instance().LoadFabFolderByLabel(std::string(FolderLabel::TempoFab));
        while (!load.done()) Step();
        ASSERT_TRUE(load.Get());

        engine::Node* root = engine::Node::Create("GameController");
        gc = root->AddComponent<GameController>();
        road = root->AddComponent<RoadCtr>();
        barriers = root->AddComponent<FakeBarriers>();
        tiles = root->AddComponent<TempoCtr>();
        road->JumpCurve.SetKeys({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}});
        engine::Node* game3D = engine::Node::Create("Game_3D", root);
        engine::Node* splines = engine::Node::Create("Spline", game3D);
        for (const char* name : {"roadSpline", "startRoadSpline", "endroadSpline"})
            engine::Node::Create(name, splines)->AddComponent<engine::SplineComputer>();
        gc->Game3D = game3D;
        engine::Node* player = engine::Node::Create("Player", game3D);
        rider = player->AddComponent<FakeRider>();
        gc->PlayerTransform = player;
    }
    void TearDown() override {
        EngineTest::TearDown();
        framework::VibrationUtil::SetBackend(nullptr);
        framework::EventCenter::ResetForTests();
    }
    // Builds the road once (with `roadEvents`, or a straight road) and sets the tiles up for `events`.
    void Start(MusicPointList events, MusicPointList roadEvents = {}) {
        if (!road->isInit) {
            if (roadEvents.empty()) roadEvents = {Ev("Road_Reset", 0), Ev("Road_Reset", kRoadSeconds)};
            road->RoadPointList = std::make_shared<MusicPointList>(std::move(roadEvents));
            road->Init([] {});
            Step(10);
            ASSERT_TRUE(road->isInit);
        }
        gc->AllScore = 0;
        tiles->TempoPointList = std::make_shared<MusicPointList>(std::move(events));
        tiles->Init();
    }
    MusicPointList& list() { return *tiles->TempoPointList; }
    template <class T>
    T* Tile(int i) {
        engine::Node* n = tiles->TileAt(i);
        return n ? n->GetComponent<T>() : nullptr;
    }

    GameController* gc = nullptr;
    RoadCtr* road = nullptr;
    FakeBarriers* barriers = nullptr;
    TempoCtr* tiles = nullptr;
    FakeRider* rider = nullptr;
    std::shared_ptr<CountingHaptics> haptics;
};

}  // namespace lumo::tiles_test
