#pragma once

#include <memory>

#include "track/road_scene_fixture.h"

namespace lumo::test {

// An idle run controller (no start-up) with the road built straight along z from 0 to 20 s, so
// song time t lies at z = 100 t. Tests move the run clock by hand.
class TrackTest : public RoadSceneTest {
protected:
    void SetUp() override {
        RoadSceneTest::SetUp();
        engine::Random::Seed(7);
        root = gc->node();
        engine::Node* game3D = root->Find("Game_3D");
        gc->Game3D = game3D;
        gc->Scene = engine::Node::Create("Scene", game3D);
        ASSERT_TRUE(Build(MusicPointList{Ev("Road_Reset", 0), Ev("Road_Reset", 20)}));
    }
    engine::Node* root = nullptr;
};

}  // namespace lumo::test
