#pragma once

#include <memory>
#include <string>

#include "engine/random/random.h"
#include "engine/scene/node.h"
#include "engine/spline/spline_computer.h"
#include "run/game_controller.h"
#include "track/road_ctr.h"
#include "test_support.h"

namespace lumo::test {

inline MusicPoint Ev(std::string tag, float start, float end = -1.0f) {
    MusicPoint p;
    p.tag = std::move(tag);
    p.startTime = start;
    p.endTime = end < 0.0f ? start : end;
    return p;
}

// An idle run controller (no start-up) with the road built straight along z from 0 to 20 s, so
// song time t lies at z = 100 t. Tests move the run clock by hand.
class TrackTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Random::Seed(7);
        root = engine::Node::Create("GameController");
        gc = root->AddComponent<GameController>();
        road = root->AddComponent<RoadCtr>();
        engine::Node* game3D = engine::Node::Create("Game_3D", root);
        engine::Node* splines = engine::Node::Create("Spline", game3D);
        for (const char* name : {"roadSpline", "startRoadSpline", "endroadSpline"})
            engine::Node::Create(name, splines)->AddComponent<engine::SplineComputer>();
        gc->Game3D = game3D;
        gc->Scene = engine::Node::Create("Scene", game3D);
        road->RoadPointList = std::make_shared<MusicPointList>(MusicPointList{Ev("Road_Reset", 0), Ev("Road_Reset", 20)});
        bool ready = false;
        road->Init([&ready] { ready = true; });
        for (int i = 0; i < 10 && !ready; ++i) Step();
        ASSERT_TRUE(ready);
    }
    engine::Node* root = nullptr;
    GameController* gc = nullptr;
    RoadCtr* road = nullptr;
};

}  // namespace lumo::test
