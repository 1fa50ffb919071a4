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
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "test_support.h"
#include "tiles/tempo_ctr.h"
#include "shared/tile_rider.h"
#include "track/road_ctr.h"
#include "track/road_scene_fixture.h"

namespace lumo::tiles_test {

using test::Ev;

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
class TileTest : public test::RoadSceneTest {
protected:
    static constexpr float kRoadSeconds = 30.0f;

    // The road scene (curves, "Road", the GameFab templates) plus the tile templates, the tile
    // controller, a fake barrier maker and a fake runner.
    void SetUp() override {
        RoadSceneTest::SetUp();
        engine::Random::Seed(7);
        haptics = std::make_shared<CountingHaptics>();
        framework::VibrationUtil::SetBackend(haptics);
        framework::VibrationUtil::SetEnabledQuery(nullptr);
        auto load = FabManager::Instance().LoadFabFolderByLabel(std::string(FolderLabel::TempoFab));
        while (!load.done()) Step();
        ASSERT_TRUE(load.Get());

        engine::Node* root = gc->node();
        barriers = root->AddComponent<FakeBarriers>();
        tiles = root->AddComponent<TempoCtr>();
        engine::Node* game3D = root->Find("Game_3D");
        gc->Game3D = game3D;
        engine::Node* player = engine::Node::Create("Player", game3D);
        rider = player->AddComponent<FakeRider>();
        gc->PlayerTransform = player;
    }
    void TearDown() override {
        RoadSceneTest::TearDown();
        framework::VibrationUtil::SetBackend(nullptr);
    }
    // Builds the road once (with `roadEvents`, or a straight road) and sets the tiles up for `events`.
    void Start(MusicPointList events, MusicPointList roadEvents = {}) {
        if (!road->isInit) {
            if (roadEvents.empty()) roadEvents = {Ev("Road_Reset", 0), Ev("Road_Reset", kRoadSeconds)};
            road->RoadPointList = std::make_shared<MusicPointList>(std::move(roadEvents));
            road->Init(gc, [] {});
            Step(10);
            ASSERT_TRUE(road->isInit);
        }
        gc->AllScore = 0;
        tiles->TempoPointList = std::make_shared<MusicPointList>(std::move(events));
        tiles->Init(gc);
    }
    MusicPointList& list() { return *tiles->TempoPointList; }
    template <class T>
    T* Tile(int i) {
        engine::Node* n = tiles->TileAt(i);
        return n ? n->GetComponent<T>() : nullptr;
    }

    FakeBarriers* barriers = nullptr;
    TempoCtr* tiles = nullptr;
    FakeRider* rider = nullptr;
    std::shared_ptr<CountingHaptics> haptics;
};

}  // namespace lumo::tiles_test
