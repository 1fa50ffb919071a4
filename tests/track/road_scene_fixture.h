#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "engine/random/random.h"
#include "engine/scene/node.h"
#include "run/game_controller.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "track/road_ctr.h"
#include "test_support.h"

namespace lumo::test {

inline MusicPoint Ev(std::string tag, float start, float end = -1.0f, bool held = false) {
    MusicPoint p;
    p.tag = std::move(tag);
    p.startTime = start;
    p.endTime = end < 0.0f ? start : end;
    p.longPress = held;
    return p;
}

// The road controller beside an idle run controller (no start-up), with the scene's curves, the
// "Road" node for the pieces and the game's own "GameFab" templates.
class RoadSceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Random::Seed(11);
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
        auto load = FabManager::Instance().LoadFabFolderByLabel(std::string(FolderLabel::GameFab));
        while (!load.done()) Step();
        load.Get();
        engine::Node* root = engine::Node::Create("GameController");
        gc = root->AddComponent<GameController>();
        road = root->AddComponent<RoadCtr>();
        road->JumpCurve.SetKeys({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}});
        engine::Node* game3D = engine::Node::Create("Game_3D", root);
        roadRoot = engine::Node::Create("Road", game3D);
        engine::Node* splines = engine::Node::Create("Spline", game3D);
        for (const char* name : {"roadSpline", "startRoadSpline", "endroadSpline"})
            engine::Node::Create(name, splines)->AddComponent<engine::SplineComputer>();
    }
    void TearDown() override {
        FabManager::Instance().ClearDictionary(FolderLabel::GameFab);
        EngineTest::TearDown();
    }
    // Builds the road and steps until it is ready; false when the callback never came.
    bool Build(MusicPointList events) {
        road->RoadPointList = std::make_shared<MusicPointList>(std::move(events));
        road->Init(gc, [this] { ++callbacks; });
        Step(10);
        return callbacks == 1;
    }
    GameController* gc = nullptr;
    RoadCtr* road = nullptr;
    engine::Node* roadRoot = nullptr;
    int callbacks = 0;
};

}  // namespace lumo::test
