/*
 * Builds roads from small charts of timed events and checks the pieces laid along them: surfaces,
 * edge strips, ramps, break lines, percent markers and the pipe. A chart time divided by the run's
 * length gives the fraction of the curve where a piece belongs, and the expectations are worked
 * out that way. The tests then drive the road from outside, by moving the run clock and letting
 * frames pass, by raising events through EventCenter, or by building the road again. The earlier
 * tests use mostly charts short enough for their pieces to stand from the start, while the later
 * ones use long charts to follow pieces coming from the pools and going back. Lists on the road
 * hold weak node handles, so an entry is null while its piece is not standing.
 */
#include <algorithm>
#include <cstddef>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/math.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/spline_mesh.h"
#include "framework/core/event_center.h"
#include "road_scene_fixture.h"
#include "track/break_line.h"
#include "track/game_percent.h"
#include "track/jump_road.h"
#include "track/pip_road.h"
#include "track/road.h"
#include "track/road_side.h"

namespace lumo {
namespace {

using framework::EventCenter;
using framework::EventID;
using test::Ev;

// Looks up a component through a weak node handle. A handle whose node is not there gives null
// instead of being dereferenced, but so does a node without a T, so callers that use the result
// directly must know that the piece stands.
template <class T>
T* Part(const engine::Weak<engine::Node>& n) {
    return n.get() ? n->GetComponent<T>() : nullptr;
}

// Compares channel by channel within 1e-4, because the colours come out of blends and divisions by
// 255 and need not match bit for bit. The index in the message tells which channel is off.
void ExpectColor(const glm::vec4& got, const glm::vec4& want, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " [" << i << "]";
}

// The base fixture supplies the road, its root node, the game controller and the Build and Step
// helpers. The charts here are plain functions, so a test can build the same road again or pick
// its own chart.
class RoadPiecesTest : public test::RoadSceneTest {
protected:
    // 10 s of road with a gap from 50 % to 60 %.
    MusicPointList GapChart() { return {Ev("Road_Reset", 0), Ev("Road_Break", 5, 6, true), Ev("Road_Reset", 10)}; }
    // Two minutes of road: a ramp every 40 s from 10 s on, a gap at 30 s and at 70 s.
    MusicPointList LongChart() {
        // The closing Road_Reset at 120 sets the length of the run, so a time t lies at t / 120 of
        // the curve: the gap at 30 s begins at 0.25.
        return {Ev("Road_Reset", 0),  Ev("Road_Jump", 10, 10.5f, true), Ev("Road_Reset", 11),
                Ev("Road_Break", 30, 31, true), Ev("Road_Reset", 31), Ev("Road_Jump", 50, 50.5f, true),
                Ev("Road_Reset", 51), Ev("Road_Break", 70, 71, true), Ev("Road_Reset", 71),
                Ev("Road_Jump", 90, 90.5f, true), Ev("Road_Reset", 91), Ev("Road_Reset", 120)};
    }
    // Every component of type T in the scene, on the road or waiting in a pool.
    template <class T>
    std::size_t AllOf() const {
        // Walks from the scene's root nodes rather than from the road, and passes true to include
        // inactive nodes, so that pooled objects are counted too. Comparing two counts then shows
        // whether anything was created in between.
        std::vector<T*> found;
        auto& scene = engine::Engine::Instance().scene();
        for (std::size_t i = 0; i < scene.rootCount(); ++i) {
            std::vector<T*> some;
            scene.rootNode(i)->GetComponentsInChildren(some, true);
            found.insert(found.end(), some.begin(), some.end());
        }
        return found.size();
    }
    // Moves the run clock to `t` and lets a frame pass.
    void ClockTo(float t) {
        // The clock is set before the frame runs, so the road places its pieces for `t` within
        // this call. Clock and frame time are separate: a jump from 0 to 40 still costs a single
        // frame, and timers inside the pieces advance by that frame alone.
        gc->MusicCurrentTime = t;
        Step();
    }
};

// The run lasts 10 s, so the gap from 5 s to 6 s becomes the fractions 0.5 to 0.6, and no surface
// or strip may cover that range.
TEST_F(RoadPiecesTest, SurfaceAndEdgePiecesCoverTheStretchesBetweenTheGaps) {
    ASSERT_TRUE(Build(GapChart()));
    // [0, .5] is cut in thirds, [.6, 1] in halves; then the start and the end road.
    const std::vector<std::pair<double, double>> want = {
        {0, 1 / 6.0}, {1 / 6.0, 1 / 3.0}, {1 / 3.0, 0.5}, {0.6, 0.8}, {0.8, 1}};
    // The list holds the pieces in road order and then the two extra roads, which is why those sit
    // at indices 5 and 6 here. Edge strips come in pairs, so piece i owns the strips 2i and 2i +
    // 1.
    const auto& surfaces = road->roadList();
    ASSERT_EQ(surfaces.size(), want.size() + 2);
    ASSERT_EQ(road->roadSideList().size(), 2 * want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        auto* mesh = Part<engine::SplineMesh>(surfaces[i]);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->spline(), road->roadSpline());
        EXPECT_NEAR(mesh->clipFrom(), want[i].first, 1e-5) << "piece " << i;
        EXPECT_NEAR(mesh->clipTo(), want[i].second, 1e-5) << "piece " << i;
        EXPECT_FALSE(mesh->mesh().vertices.empty());
        EXPECT_EQ(Part<Road>(surfaces[i])->RoadCtr.get(), road);
        EXPECT_EQ(surfaces[i]->parent(), roadRoot);

        struct Edge {
            glm::quat nodeRotation;
            glm::vec2 offset;
            glm::vec3 crossRotation;
        };
        // Side 0 is the strip at -17 and side 1 the one at 17. They are not mirror images: the
        // heights differ, and only side 0 also has its node rolled by 10 degrees, while side 1
        // keeps the identity rotation.
        const Edge edges[2] = {{engine::math::Euler(0, 0, -10), {-17, -22}, {0, 0, -10}},
                               {glm::quat(1, 0, 0, 0), {17, -20}, {0, 0, 10}}};
        for (int side = 0; side < 2; ++side) {
            const auto& strip = road->roadSideList()[2 * i + static_cast<std::size_t>(side)];
            auto* stripMesh = Part<engine::SplineMesh>(strip);
            ASSERT_NE(stripMesh, nullptr);
            const auto& s = stripMesh->settings();
            EXPECT_NEAR(s.clipFrom, want[i].first, 1e-5);
            EXPECT_NEAR(s.clipTo, want[i].second, 1e-5);
            EXPECT_EQ(s.offset, edges[side].offset) << "side " << side;
            EXPECT_EQ(s.crossRotation, edges[side].crossRotation) << "side " << side;
            EXPECT_EQ(s.sourceRotation, glm::vec3(-90, 0, 0));
            // A quaternion and its negative describe the same rotation, so the absolute dot
            // product is compared with 1 rather than the components with each other.
            EXPECT_NEAR(std::abs(glm::dot(strip->localRotation(), edges[side].nodeRotation)), 1.0f, 1e-5f);
            EXPECT_FALSE(stripMesh->mesh().vertices.empty());
        }
    }
    // The run-up and run-out roads follow their own curves whole and belong to no controller.
    auto* startMesh = Part<engine::SplineMesh>(surfaces[5]);
    auto* endMesh = Part<engine::SplineMesh>(surfaces[6]);
    EXPECT_EQ(startMesh->spline(), road->startRoadSpline());
    EXPECT_EQ(endMesh->spline(), road->endRoadSpline());
    EXPECT_EQ(endMesh->clipFrom(), 0.0);
    EXPECT_EQ(endMesh->clipTo(), 1.0);
    EXPECT_FALSE(endMesh->mesh().vertices.empty());
    EXPECT_EQ(Part<Road>(surfaces[6])->RoadCtr.get(), nullptr);
}

// Uses a chart with a turn so that the checks run on a bent curve. Each vertex is projected back
// onto the curve and its distance is split along the curve's own up, forward and right axes.
TEST_F(RoadPiecesTest, SurfaceLiesOnTheCurveWithTheLanesInsideItsWidthAndThePipeAroundIt) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_TurnR", 2), Ev("Road_Reset", 5)}));
    const engine::SplineComputer& curve = *road->roadSpline();
    std::set<int> columns;
    for (const auto& piece : road->roadList()) {
        auto* mesh = Part<engine::SplineMesh>(piece);
        // The run-up and run-out roads follow other curves, so projecting their vertices onto this
        // one would mean nothing.
        if (mesh->spline() != road->roadSpline()) continue;
        for (const glm::vec3& v : mesh->mesh().vertices) {
            // Mesh vertices are in the node's local space, while the curve is evaluated in world
            // space.
            const glm::vec3 world = piece->TransformPoint(v);
            const double p = curve.Project(world);
            EXPECT_GE(p, mesh->clipFrom() - 1e-3);
            EXPECT_LE(p, mesh->clipTo() + 1e-3);
            const engine::SplineSample s = curve.Evaluate(p);
            const glm::vec3 d = world - s.position;
            EXPECT_NEAR(glm::dot(d, s.up), 0.0f, 0.05f) << "on the surface";
            EXPECT_NEAR(glm::dot(d, s.forward), 0.0f, 0.05f) << "across the curve";
            const float side = glm::dot(d, s.right());
            EXPECT_LE(std::abs(side), 8.0f + 0.05f) << "16 units wide";
            // Rounding the sideways distance to whole units gathers the vertices into columns.
            // Later the set must contain -6, -2, 2 and 6, so the mesh needs vertex lines there and
            // not only at its two borders.
            columns.insert(static_cast<int>(std::lround(side)));
        }
    }
    for (int lane : {-6, -2, 2, 6}) EXPECT_TRUE(columns.contains(lane)) << "a vertex line at lane " << lane;

    // The run is 5 s long, so a stretch from 1 s to 3 s must clip the pipe to 1 / 5 = 0.2 and 3 /
    // 5 = 0.6.
    MusicPoint stretch = Ev("Sence_Ref", 1, 3);
    road->CreatePip(stretch);
    engine::Node* pipe = road->roadPip();
    ASSERT_NE(pipe, nullptr);
    auto* pipeMesh = pipe->GetComponent<engine::SplineMesh>();
    EXPECT_NEAR(pipeMesh->clipFrom(), 0.2, 1e-6);
    EXPECT_NEAR(pipeMesh->clipTo(), 0.6, 1e-6);
    ASSERT_FALSE(pipeMesh->mesh().vertices.empty());
    for (const glm::vec3& v : pipeMesh->mesh().vertices) {
        const glm::vec3 world = pipe->TransformPoint(v);
        const engine::SplineSample s = curve.Evaluate(curve.Project(world));
        const glm::vec3 d = world - s.position;
        const glm::vec2 cross(glm::dot(d, s.right()), glm::dot(d, s.up));
        // In the cross section the tube is a circle of radius 14 whose centre is 6 above the
        // curve. It reaches from 6 - 14 = -8 below the road to 20 above it, so the 16 unit wide
        // surface lies inside.
        EXPECT_NEAR(glm::length(cross - glm::vec2(0, 6)), 14.0f, 0.1f) << "a tube around the road";
    }
    road->CreatePip(Ev("Sence_Ref", 3.5f, 4.5f));
    EXPECT_EQ(road->roadPip(), pipe) << "only the first stretch gets a pipe";
    // The pieces, the pipe, the four markers and the strip whose look the edge strips show.
    EXPECT_EQ(roadRoot->childCount(), road->roadList().size() + road->roadSideList().size() + 1 + 4 + 1);
}

// The last jump starts at 5 s, which is near enough to the start for all five ramps to stand as
// soon as the road is built. That lets the loop read each node without moving the clock.
TEST_F(RoadPiecesTest, OneRampPerJumpWithTheModelsOfItsType) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Jump", 1, 1.5f, true), Ev("Road_Jump", 2, 2.5f, true),
                       Ev("Road_Jump", 3, 3.5f, true), Ev("Road_Jump", 4, 4.5f, true), Ev("Road_Jump", 5, 5.5f, true),
                       Ev("Road_Reset", 7)}));
    ASSERT_EQ(road->jumpRoads().size(), 5u);
    ASSERT_EQ(road->jumpRoadList().size(), 5u);
    for (std::size_t j = 0; j < 5; ++j) {
        const auto& node = road->jumpRoads()[j];
        auto* ramp = Part<JumpRoad>(node);
        ASSERT_NE(ramp, nullptr);
        // The layout list and the ramp nodes run in parallel: entry j of one describes entry j of
        // the other, in chart order.
        const JumpRampLayout& layout = road->jumpRoadList()[j];
        EXPECT_EQ(ramp->Type, layout.Type);
        EXPECT_EQ(ramp->TempoX, layout.TempoX);
        const bool wide = ramp->Type == JumpRoadType::Wide;
        ASSERT_EQ(ramp->modelList.size(), layout.modelX.size());
        std::size_t shown = 0;  // a ramp keeps models it does not need hidden for a later layout
        for (std::size_t c = 0; c < node->childCount(); ++c) shown += node->child(c)->activeSelf();
        ASSERT_EQ(shown, layout.modelX.size());
        bool tempoOnAModel = false;
        for (std::size_t m = 0; m < layout.modelX.size(); ++m) {
            engine::Node* model = ramp->modelList[m].get();
            ASSERT_NE(model, nullptr);
            EXPECT_TRUE(model->activeInHierarchy());
            EXPECT_EQ(model->name(), wide ? "JumpWideModel" : "JumpNarrowModel");
            EXPECT_EQ(model->localPosition(), glm::vec3(layout.modelX[m], 0, 0));
            EXPECT_NEAR(std::abs(glm::dot(model->localRotation(), engine::math::Euler(-90, 0, 0))), 1.0f, 1e-5f);
            // Exact comparison is right here, because TempoX is expected to be one of the model
            // positions and not a value computed from them.
            tempoOnAModel = tempoOnAModel || layout.modelX[m] == ramp->TempoX;
        }
        EXPECT_TRUE(tempoOnAModel);
        // Standing where the jump starts, tilted up towards the flight.
        const float start = static_cast<float>(j + 1);
        // Jump j starts at j + 1 seconds of a 7 s run, so the third one (j = 2) must stand at 3 /
        // 7 of the curve, about 0.43.
        const glm::vec3 at = road->roadSpline()->Evaluate(start / road->MusicTime).position;
        EXPECT_NEAR(glm::distance(node->position(), at), 0.0f, 1e-3f);
        // A positive y means the ramp points upwards, and a positive z that it still faces along
        // the road. The limits leave the exact angle open.
        EXPECT_GT(node->forward().y, 0.1f);
        EXPECT_GT(node->forward().z, 0.1f);
    }
}

TEST_F(RoadPiecesTest, LandingSpansOfAGivenLayout) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Jump", 1, 1.5f, true), Ev("Road_Reset", 3)}));
    auto* ramp = Part<JumpRoad>(road->jumpRoads()[0]);
    struct Case {
        JumpRampLayout layout;
        std::vector<float> in, out;
    };
    // Each case gives a layout, positions that must count as on the ramp and positions that must
    // not. The ends of a span belong to it: 0 and 8 hit the Wide ramp while -0.01 and 8.01 miss.
    // In the Narrow case -3.99 and -0.01 fall between the spans -8 to -4 and 0 to 4.
    const Case cases[] = {
        {{"Wide", 4, {4}, {{0, 8}}}, {0, 4, 8}, {-0.01f, 8.01f}},
        {{"Narrow", 2, {-6, 2}, {{-8, -4}, {0, 4}}}, {-8, -4, 0, 4}, {-3.99f, -0.01f, 4.01f, -8.01f}},
    };
    for (const Case& c : cases) {
        ramp->Init(c.layout);
        ASSERT_EQ(ramp->modelList.size(), c.layout.modelX.size());
        // Counted before the frame ends, old and new models are together under the node. In the
        // Narrow case that is two new models plus the one left by the Wide case, three in all, and
        // after Step() only the two remain.
        EXPECT_EQ(road->jumpRoads()[0]->childCount(), c.layout.modelX.size() + (c.layout.Type == "Wide" ? 2u : 1u))
            << "the models of the previous layout go at the end of the frame";
        for (float x : c.in) EXPECT_TRUE(ramp->CheckJumpRoadPos(x)) << c.layout.Type << " " << x;
        for (float x : c.out) EXPECT_FALSE(ramp->CheckJumpRoadPos(x)) << c.layout.Type << " " << x;
        Step();
        EXPECT_EQ(road->jumpRoads()[0]->childCount(), c.layout.modelX.size());
    }
}

TEST_F(RoadPiecesTest, BreakLinesBurstInTurnAndTakeTheAnnouncedColour) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Break", 2, 3, true), Ev("Road_Break", 5, 6, true),
                       Ev("Road_Reset", 10)}));
    const auto& lines = road->breakRoadLineList();
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // The run lasts 10 s, so the lines stand at 2 / 10 = 0.2 and 5 / 10 = 0.5 of the curve,
        // where the gaps start and not where they end.
        const engine::SplineSample s = road->roadSpline()->Evaluate((i == 0 ? 2.0 : 5.0) / 10.0);
        EXPECT_NEAR(glm::distance(lines[i]->position(), s.position), 0.0f, 1e-3f);
    }
    auto* first = Part<BreakLine>(lines[0]);
    auto* second = Part<BreakLine>(lines[1]);
    // The call takes no index: the road keeps a counter of gaps passed and plays the line that it
    // points to. The first call must therefore leave the second line still.
    road->ShowBreakRoadParticle();
    EXPECT_TRUE(first->particle->isPlaying());
    EXPECT_FALSE(second->particle->isPlaying());
    road->ShowBreakRoadParticle();
    EXPECT_TRUE(second->particle->isPlaying());
    road->ShowBreakRoadParticle();  // past the last gap: nothing to play, no crash
    // The third call did not move the counter past the number of lines.
    EXPECT_EQ(road->passBreakRoad(), 2);

    // Colour 1 is feff00: fe is 254, so red is 254 / 255, just under full, with green full and
    // blue zero. Both lines listen to the event, so one notice must recolour both.
    EventCenter::Instance().Notice(EventID::ChangeColor, 1);
    for (auto* line : {first, second})
        ExpectColor(line->material()->GetColor("_Color"), glm::vec4(254 / 255.0f, 1, 0, 1), "feff00");
    EventCenter::Instance().Notice(EventID::ChangeColor, 3);
    ExpectColor(first->material()->GetColor("_Color"), glm::vec4(254 / 255.0f, 1, 0, 1), "unknown colour ignored");
}

TEST_F(RoadPiecesTest, ARunWithoutGapsHasNoBreakLinesAndFourDistinctMarkers) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Reset", 8)}));
    EXPECT_TRUE(road->breakRoadLineList().empty());
    ASSERT_EQ(road->percentList().size(), 4u);
    std::set<std::string> names;
    for (int k = 0; k < 4; ++k) {
        const auto& marker = road->percentList()[static_cast<std::size_t>(k)];
        // Markers stand at 0.25, 0.5, 0.75 and 1 of the curve, raised 9 units along the curve's
        // own up direction, which need not be the world's.
        const engine::SplineSample s = road->roadSpline()->Evaluate(0.25 * (k + 1));
        EXPECT_NEAR(glm::distance(marker->position(), s.position + s.up * 9.0f), 0.0f, 1e-3f);
        auto* percent = Part<GamePercent>(marker);
        ASSERT_EQ(percent->PercentMatList.size(), 4u);
        const engine::Material& shown = percent->meshRenderer->material();
        // All four markers carry the same kind of material list, and marker k shows entry k. The
        // set of names then proves that the four entries really differ.
        EXPECT_EQ(shown, percent->PercentMatList[static_cast<std::size_t>(k)]);
        names.insert(shown.name());
    }
    EXPECT_EQ(names.size(), 4u);
    // Valid numbers are 0 to 3, one for each material in the list. The first number past the end
    // must throw rather than leave a wrong picture on the marker.
    EXPECT_THROW(Part<GamePercent>(road->percentList()[0])->SetPercentNum(4), std::out_of_range);
}

TEST_F(RoadPiecesTest, SurfaceCyclesItsMaterialsEveryFifthOfASecondOnSpecialStretches) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Reset", 8)}));
    auto* piece = Part<Road>(road->roadList()[0]);
    ASSERT_EQ(piece->RoadMaterials.size(), 4u);
    EXPECT_EQ(piece->meshRenderer->material(), piece->RoadMaterials[0]);

    // A nonzero number starts the cycle, and 0 ends it and brings back material 0.
    EventCenter::Instance().Notice(EventID::ChangeRoadMaterial, 1);
    std::vector<int> shown;
    std::vector<int> frames;
    int last = piece->matNum;
    // 80 frames of 0.02 s are 1.6 s. With a change every 10 or 11 frames that is enough for the
    // six changes, or two full rounds, checked below.
    for (int f = 1; f <= 80; ++f) {
        Step();
        if (piece->matNum != last) {
            last = piece->matNum;
            shown.push_back(last);
            frames.push_back(f);
            EXPECT_EQ(piece->meshRenderer->material(), piece->RoadMaterials[static_cast<std::size_t>(last)]);
        }
    }
    ASSERT_GE(shown.size(), 6u);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 6), (std::vector<int>{1, 2, 3, 1, 2, 3}))
        << "material 0 stays out of the cycle";
    for (std::size_t i = 1; i < frames.size(); ++i) {
        // 0.2 s is 10 frames of 0.02 s, but the summed floats may fall just short of 0.2, so a
        // change may come one frame later.
        EXPECT_GE(frames[i] - frames[i - 1], 10) << "0.2 s of 0.02 s steps";
        EXPECT_LE(frames[i] - frames[i - 1], 11);
    }

    // With four materials the valid numbers end at 3. A 4 is ignored as a whole: the cycle already
    // running goes on.
    EventCenter::Instance().Notice(EventID::ChangeRoadMaterial, 4);  // not below the list's size
    EXPECT_TRUE(piece->isChnaging);
    EventCenter::Instance().Notice(EventID::ChangeRoadMaterial, 0);
    EXPECT_FALSE(piece->isChnaging);
    EXPECT_EQ(piece->meshRenderer->material(), piece->RoadMaterials[0]);
    // 30 frames are 0.6 s, long enough for three changes if the timer were still running.
    Step(30);
    EXPECT_EQ(piece->matNum, 0);

    // A surface with a single material never cycles.
    piece->RoadMaterials.resize(1);
    // The number 1 is no longer below the list's size, so the same check that turned down 4 of 4
    // keeps this surface from starting a cycle.
    piece->ChangeRoadMaterial(1);
    EXPECT_FALSE(piece->isChnaging);
}

TEST_F(RoadPiecesTest, EdgesAndPipeShowGlowAndScrollOnlyDuringSpecialStretches) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Reset", 8)}));
    road->CreatePip(Ev("Sence_Ref", 2, 4));
    auto* edge = Part<RoadSide>(road->roadSideList()[0]);
    auto* pipe = road->roadPip()->GetComponent<PipRoad>();
    EXPECT_FALSE(edge->shown());
    EXPECT_FALSE(pipe->shown());
    Step(3);
    EXPECT_EQ(edge->uvOffsetX, 0.0f) << "no scrolling while hidden";

    auto& events = EventCenter::Instance();
    // Read before the events, so that the later comparison with the first palette colour shows
    // that the blend really moved the glow away from where it began.
    const glm::vec4 startGlow = edge->material()->GetColor("_EmissionColor");
    // Two separate switches: the first shows the strips and the pipe and lets them scroll, the
    // second starts the colour blends of the pipe. They are ended separately below as well.
    events.Notice(EventID::StartSence_Ref);
    events.Notice(EventID::StartChangeRoadColor);
    EXPECT_TRUE(edge->shown());
    EXPECT_TRUE(pipe->shown());
    EXPECT_EQ(edge->colorNum(), 0);
    int frames = 0;
    // Counts the frames until the first blend is done. The limit of 20 makes a blend that never
    // ends fail the checks below instead of hanging the test.
    while (edge->colorNum() == 0 && frames < 20) {
        Step();
        ++frames;
    }
    // 0.1 s in steps of 0.02 s is five frames, or six when the summed floats fall just short.
    EXPECT_GE(frames, 5) << "a 0.1 s blend";
    EXPECT_LE(frames, 6);
    // The number has already moved to 1 while the material shows entry 0: once a blend is done, it
    // points to the colour that the next one goes to.
    EXPECT_EQ(edge->colorNum(), 1);
    EXPECT_EQ(pipe->colorNum(), 1);
    ExpectColor(edge->material()->GetColor("_EmissionColor"), RoadSide::colorArr[0], "first edge colour");
    ExpectColor(pipe->material()->GetColor("_Color"), PipRoad::colorArr[0], "first pipe colour");
    EXPECT_NE(startGlow, RoadSide::colorArr[0]);
    // The strips scroll by -0.01 a frame and the pipe by +0.01, so after five frames the offsets
    // are -0.05 and 0.05. The materials must carry the same offsets in x, with y left at 0.
    EXPECT_NEAR(edge->uvOffsetX, -0.01f * static_cast<float>(frames), 1e-4f);
    EXPECT_NEAR(pipe->uvOffsetX, 0.01f * static_cast<float>(frames), 1e-4f);
    EXPECT_EQ(edge->material()->GetTextureOffset("_MainTex"), glm::vec2(edge->uvOffsetX, 0));
    EXPECT_EQ(pipe->material()->GetTextureOffset("_MainTex"), glm::vec2(pipe->uvOffsetX, 0));
    // The other strips share no material with this one.
    EXPECT_NE(Part<RoadSide>(road->roadSideList()[1])->material(), edge->material());
    // Six blends of five frames each. The number goes from 1 up to 5, wraps to 0 and is back at 1,
    // which shows that the palette has six entries and repeats.
    Step(5 * 6);
    EXPECT_EQ(edge->colorNum(), 1) << "after the sixth colour back to the first";

    events.Notice(EventID::EndChangeRoadColor);
    EXPECT_FALSE(pipe->blending());
    EXPECT_TRUE(pipe->shown()) << "the colour stops, the pipe stays";
    // Ending the stretch hides both kinds of piece and also stops the blend of the strips. The
    // offset must then stay where it was instead of running on unseen.
    events.Notice(EventID::EndSence_Ref);
    EXPECT_FALSE(edge->shown());
    EXPECT_FALSE(edge->blending());
    EXPECT_FALSE(pipe->shown());
    const float edgeUv = edge->uvOffsetX;
    Step(3);
    EXPECT_EQ(edge->uvOffsetX, edgeUv);

    // The scroll wraps before it runs past a whole texture (the strips scroll as the road's look).
    events.Notice(EventID::StartSence_Ref);
    ASSERT_NE(road->roadSideLook(), nullptr);
    // The offset is set on the look and not on the strip, because the strips take theirs from it.
    // At -1.0 the next frame must start over from 0 and give -0.01, not -1.01. The pipe scrolls by
    // itself and does the same with the opposite sign.
    road->roadSideLook()->uvOffsetX = -1.0f;
    pipe->uvOffsetX = 1.0f;
    Step();
    EXPECT_NEAR(edge->uvOffsetX, -0.01f, 1e-6f);
    EXPECT_NEAR(pipe->uvOffsetX, 0.01f, 1e-6f);
}

// The run is only 4 s long, so each piece stands and its handle can be dereferenced without a
// check.
TEST_F(RoadPiecesTest, SetRoadActiveSwitchesTheSurfacesOnly) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Jump", 2, 2.5f, true), Ev("Road_Reset", 4)}));
    road->SetRoadActive(false);
    for (const auto& piece : road->roadList()) EXPECT_FALSE(piece->activeSelf());
    for (const auto& strip : road->roadSideList()) EXPECT_TRUE(strip->activeSelf());
    EXPECT_TRUE(road->jumpRoads()[0]->activeSelf());
    road->SetRoadActive(true);
    for (const auto& piece : road->roadList()) EXPECT_TRUE(piece->activeSelf());
}

TEST_F(RoadPiecesTest, PiecesLetGoOfTheirListenersWhenDestroyed) {
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Break", 1, 2, true), Ev("Road_Reset", 4)}));
    // Destroyed nodes go at the end of the frame, so a frame has to pass before the pieces can
    // have taken their listeners out of the event lists.
    engine::Destroy(roadRoot);
    Step();
    // Raising every event the pieces listened to reaches nobody and touches nothing freed.
    for (EventID id : {EventID::ChangeRoadMaterial, EventID::StartSence_Ref, EventID::EndSence_Ref,
                       EventID::StartChangeRoadColor, EventID::EndChangeRoadColor, EventID::ChangeColor}) {
        EventCenter::Instance().Notice(id, 1);
        // An event's list may be missing, or may keep its slots after the listeners have left.
        // Both are fine as long as no slot still points to a listener.
        const auto* slots = EventCenter::Instance().EventDispatches(id);
        if (slots) {
            EXPECT_TRUE(std::all_of(slots->begin(), slots->end(), [](auto* s) { return s == nullptr; }))
                << framework::EventIdName(id);
        }
    }
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

using framework::EventCenter;
using framework::EventID;
using test::Ev;

// Each piece stands on the road from MakeAhead before the runner reaches it until KeepBehind
// after it has passed it, and in between nowhere; the pools keep only what stands at once.
TEST_F(RoadPiecesTest, PiecesComeOnTheRoadAheadOfTheRunnerAndLeaveBehindIt) {
    ASSERT_TRUE(Build(LongChart()));
    const float T = road->MusicTime;
    ASSERT_FLOAT_EQ(T, 120.0f);
    const auto& pieces = road->surfacePieces();
    ASSERT_EQ(road->roadList().size(), pieces.size() + 2);
    ASSERT_EQ(road->roadSideList().size(), 2 * pieces.size());
    // Pieces are stored as fractions of the curve, so their length has to be multiplied by the
    // run's length before it is compared with a limit in seconds.
    for (const auto& [from, to] : pieces) EXPECT_LE((to - from) * T, RoadCtr::PieceSeconds + 1e-3f);
    const auto& jumps = road->builder()->playerJumpRoadPoint();
    const auto& gaps = road->builder()->breakMusicPoints();
    ASSERT_EQ(jumps.size(), 3u);
    ASSERT_EQ(gaps.size(), 2u);
    // A copy and not a reference, so that a ramp layout drawn anew during the run would show up as
    // a difference.
    const std::vector<JumpRampLayout> layouts = road->jumpRoadList();
    // The pools are filled while the road is built: nothing is made while the run goes.
    const std::size_t made[4] = {AllOf<Road>(), AllOf<RoadSide>(), AllOf<JumpRoad>(), AllOf<BreakLine>()};
    // Both ends are included. With pieces made 16 s ahead, the ramp at 50 s must be there from
    // clock 34 on. The loop below moves by 0.25, which floats hold exactly, so its clock gathers
    // no rounding error near these limits.
    auto within = [](float clock, float from, float until) {
        return clock >= from - RoadCtr::MakeAhead && clock <= until + RoadCtr::KeepBehind;
    };

    std::size_t most = 0;
    // Runs 5 s past the end of the road so that the last pieces have time to fall behind. The
    // check after the loop relies on it, as it expects nothing to be standing.
    for (float clock = 0.0f; clock <= T + 5.0f; clock += 0.25f) {
        ClockTo(clock);
        SCOPED_TRACE(clock);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const bool want = within(clock, pieces[i].first * T, pieces[i].second * T);
            // The list keeps its size for the whole run, and entry i stays with stretch i. Only
            // the handle changes between a node and null, so indices remain valid while pieces
            // come and go.
            ASSERT_EQ(static_cast<bool>(road->roadList()[i].get()), want) << "surface piece " << i;
            for (std::size_t side = 0; side < 2; ++side)
                ASSERT_EQ(static_cast<bool>(road->roadSideList()[2 * i + side].get()), want) << "edge of piece " << i;
            if (!want) continue;
            auto* mesh = Part<engine::SplineMesh>(road->roadList()[i]);
            EXPECT_NEAR(mesh->clipFrom(), pieces[i].first, 1e-6);
            EXPECT_NEAR(mesh->clipTo(), pieces[i].second, 1e-6);
            EXPECT_FALSE(mesh->mesh().vertices.empty());
            EXPECT_EQ(road->roadList()[i]->parent(), roadRoot);
        }
        for (std::size_t j = 0; j < jumps.size(); ++j) {
            const bool want = within(clock, jumps[j].startTime, jumps[j].endTime);
            ASSERT_EQ(static_cast<bool>(road->jumpRoads()[j].get()), want) << "ramp " << j;
            if (!want) continue;
            const engine::Node* ramp = road->jumpRoads()[j].get();
            const glm::vec3 at = road->roadSpline()->Evaluate(jumps[j].startTime / T).position;
            EXPECT_NEAR(glm::distance(ramp->position(), at), 0.0f, 1e-2f);
            auto* part = ramp->GetComponent<JumpRoad>();
            EXPECT_EQ(part->Type, layouts[j].Type) << "the layout drawn when the road was built";
            EXPECT_EQ(part->TempoX, layouts[j].TempoX);
            ASSERT_EQ(part->modelList.size(), layouts[j].modelX.size());
            for (std::size_t m = 0; m < layouts[j].modelX.size(); ++m) {
                // A pooled ramp may have served another jump before, so the positions and the
                // visibility of its models are checked each time, not just its type.
                EXPECT_EQ(part->modelList[m]->localPosition().x, layouts[j].modelX[m]);
                EXPECT_TRUE(part->modelList[m]->activeInHierarchy());
            }
        }
        // A break line marks only the start of its gap, so that time serves as both ends: the line
        // for the gap from 30 s to 31 s stands from 14 s and leaves counted from 30 s, not from 31
        // s.
        for (std::size_t k = 0; k < gaps.size(); ++k)
            ASSERT_EQ(static_cast<bool>(road->breakRoadLineList()[k].get()), within(clock, gaps[k].startTime, gaps[k].startTime))
                << "break line " << k;
        // Keeps the highest number of surface pieces, ramps and break lines standing together. The
        // edge strips are not part of this number, which is why their limit below is twice as
        // high.
        most = std::max(most, road->standingPieces());
        // The run-up and run-out roads stay.
        EXPECT_NE(road->roadList()[pieces.size()].get(), nullptr);
        EXPECT_NE(road->roadList()[pieces.size() + 1].get(), nullptr);
    }
    EXPECT_EQ(road->standingPieces(), 0u);
    EXPECT_EQ(AllOf<Road>(), made[0]);
    EXPECT_EQ(AllOf<RoadSide>(), made[1]);
    EXPECT_EQ(AllOf<JumpRoad>(), made[2]);
    EXPECT_EQ(AllOf<BreakLine>(), made[3]);
    // What stands at once is what the pools hold, whatever the length of the road.
    EXPECT_LE(AllOf<Road>(), most + 2);
    // Two strips for each piece, plus the one strip that only holds the look. The surfaces above
    // have 2 added for the run-up and run-out roads, which never go back to a pool.
    EXPECT_LE(AllOf<RoadSide>(), 2 * most + 1);
    EXPECT_LE(AllOf<JumpRoad>(), 2u) << "one ramp stands at a time: one pool object per kind of layout";
    // The gaps start 40 s apart, so the line of the first is back in the pool long before the
    // second one needs it.
    EXPECT_LE(AllOf<BreakLine>(), 1u);
    EXPECT_LT(most, pieces.size() + jumps.size() + gaps.size());
}

// The burst of each gap plays on its own line, which is on the road by then.
TEST_F(RoadPiecesTest, TheBurstOfEachGapPlaysOnItsLine) {
    ASSERT_TRUE(Build(LongChart()));
    for (std::size_t k = 0; k < 2; ++k) {
        const float gap = road->builder()->breakMusicPoints()[k].startTime;
        // Jumps straight to just before the gap, without the clock times in between, and the line
        // must be there all the same. In the second round this is the line object that already
        // burst once, so the check that it is not playing also covers its reuse.
        ClockTo(gap - 0.1f);
        auto* line = Part<BreakLine>(road->breakRoadLineList()[k]);
        ASSERT_NE(line, nullptr);
        EXPECT_FALSE(line->particle->isPlaying());
        road->ShowBreakRoadParticle();
        EXPECT_TRUE(line->particle->isPlaying());
        EXPECT_EQ(road->passBreakRoad(), static_cast<int>(k + 1));
    }
}

// A piece made while a special stretch is going shows the material, glow and scroll that the
// pieces made with the road show, and keeps in step with them.
TEST_F(RoadPiecesTest, APieceMadeLaterShowsWhatThePiecesBesideItShow) {
    // One minute without gaps: five pieces of 12 s; the third comes 16 s before 24 s.
    ASSERT_TRUE(Build({Ev("Road_Reset", 0), Ev("Road_Reset", 60)}));
    ASSERT_EQ(road->surfacePieces().size(), 5u);
    // The third piece covers 24 s to 36 s of the 60 s run, so it is due at 24 - 16 = 8 s. The
    // checks around this line make sure that it is absent until then.
    const float comes = road->surfacePieces()[2].first * road->MusicTime - RoadCtr::MakeAhead;
    ASSERT_NEAR(comes, 8.0f, 1e-4f);
    ASSERT_EQ(road->roadList()[2].get(), nullptr);
    auto& events = EventCenter::Instance();
    events.Notice(EventID::ChangeRoadMaterial, 1);
    events.Notice(EventID::StartSence_Ref);
    // Into the cycles, off their steps: the new piece comes in the middle of a blend.
    for (int f = 37; f > 0; --f) ClockTo(comes - 0.02f * static_cast<float>(f));
    ASSERT_EQ(road->roadList()[2].get(), nullptr);
    ClockTo(comes);
    ASSERT_NE(road->roadList()[2].get(), nullptr);

    auto* start = Part<Road>(road->roadList()[road->surfacePieces().size()]);  // the run-up road, made with it
    ASSERT_NE(start, nullptr);
    auto* early = Part<Road>(road->roadList()[1]);
    auto* late = Part<Road>(road->roadList()[2]);
    // Strips 2 and 4 are the first strips of pieces 1 and 2, so both are of the same side and can
    // be compared directly.
    auto* earlyEdge = Part<RoadSide>(road->roadSideList()[2]);
    auto* lateEdge = Part<RoadSide>(road->roadSideList()[4]);
    std::set<int> materials;
    // 60 frames are 1.2 s, or about six material changes. The pieces must agree at each frame and
    // not just when the new one arrives, since two timers with a small offset would drift apart
    // only around the changes.
    for (int f = 0; f < 60; ++f) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(late->isChnaging);
        EXPECT_EQ(late->matNum, start->matNum);
        EXPECT_EQ(late->matNum, early->matNum);
        EXPECT_EQ(late->meshRenderer->material(), early->meshRenderer->material());
        EXPECT_TRUE(lateEdge->shown());
        EXPECT_EQ(lateEdge->colorNum(), earlyEdge->colorNum());
        ExpectColor(lateEdge->material()->GetColor("_EmissionColor"), earlyEdge->material()->GetColor("_EmissionColor"),
                    "glow");
        EXPECT_EQ(lateEdge->uvOffsetX, earlyEdge->uvOffsetX);
        EXPECT_EQ(lateEdge->material()->GetTextureOffset("_MainTex"), earlyEdge->material()->GetTextureOffset("_MainTex"));
        materials.insert(late->matNum);
        ClockTo(comes + 0.02f * static_cast<float>(f + 1));
    }
    EXPECT_EQ(materials.size(), 3u) << "it cycled through the special materials";
    // The late piece was not there when the stretch began, so this shows that it hears the events
    // that end it.
    events.Notice(EventID::EndSence_Ref);
    events.Notice(EventID::ChangeRoadMaterial, 0);
    EXPECT_FALSE(lateEdge->shown());
    EXPECT_EQ(late->matNum, 0);
    EXPECT_EQ(late->meshRenderer->material(), late->RoadMaterials[0]);
}

// A surface switched off stays off in the pieces that come on the road meanwhile.
TEST_F(RoadPiecesTest, APieceMadeWhileTheSurfaceIsSwitchedOffStaysOff) {
    ASSERT_TRUE(Build(LongChart()));
    road->SetRoadActive(false);
    // The pieces due at 40 s come on the road in this single frame, after the switch. They must be
    // inactive from the start, as nobody switches them off one by one.
    ClockTo(40.0f);
    // Counts the standing pieces and checks their state on the way. The loop covers the stretches
    // only and leaves out the run-up and run-out roads. It uses EXPECT because an ASSERT cannot
    // stand in a function that returns a value.
    auto standing = [this](bool active) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < road->surfacePieces().size(); ++i)
            if (engine::Node* piece = road->roadList()[i].get()) {
                ++n;
                EXPECT_EQ(piece->activeSelf(), active) << "piece " << i;
                EXPECT_TRUE(road->roadSideList()[2 * i]->activeSelf()) << "its edges stay";
            }
        return n;
    };
    // The count must be above zero, or the checks inside would have passed without looking at a
    // single piece.
    EXPECT_GT(standing(false), 0u);
    EXPECT_EQ(road->roadList()[0].get(), nullptr) << "the first pieces are behind by now";
    road->SetRoadActive(true);
    EXPECT_GT(standing(true), 0u);
}

// A replay keeps the road and its ramps' layouts, and puts the pieces back from the start.
TEST_F(RoadPiecesTest, AReplayPutsThePiecesBackFromTheStart) {
    ASSERT_TRUE(Build(LongChart()));
    const std::vector<JumpRampLayout> layouts = road->jumpRoadList();
    // Goes through the whole run in steps of 1 s until the first piece and the first ramp are
    // gone, so that there is something to put back.
    for (float clock = 0.0f; clock <= 125.0f; clock += 1.0f) ClockTo(clock);
    ASSERT_EQ(road->roadList()[0].get(), nullptr);
    ASSERT_EQ(road->jumpRoads()[0].get(), nullptr);
    const std::size_t made = AllOf<Road>();

    // The flag has to be set before Init, and the clock put back to 0 too, since Init places the
    // pieces for the current time.
    gc->IsRePlay = true;
    gc->MusicCurrentTime = 0.0f;
    road->Init(gc, [this] { ++callbacks; });
    // Build made the first call and this Init the second, before a frame has passed. A replay has
    // nothing to wait for, unlike the rebuild in the next test, where the call comes some frames
    // later.
    EXPECT_EQ(callbacks, 2) << "at once";
    ASSERT_EQ(road->jumpRoadList().size(), layouts.size());
    for (std::size_t j = 0; j < layouts.size(); ++j) {
        EXPECT_EQ(road->jumpRoadList()[j].Type, layouts[j].Type);
        EXPECT_EQ(road->jumpRoadList()[j].modelX, layouts[j].modelX);
    }
    ASSERT_NE(road->roadList()[0].get(), nullptr);
    ASSERT_NE(road->jumpRoads()[0].get(), nullptr) << "the first ramp is 10 s away";
    EXPECT_EQ(road->jumpRoads()[0]->GetComponent<JumpRoad>()->modelList.size(), layouts[0].modelX.size());
    // The second ramp starts at 50 s and is not due before 34 s.
    EXPECT_EQ(road->jumpRoads()[1].get(), nullptr);
    EXPECT_EQ(road->passBreakRoad(), 0);
    Step();
    EXPECT_EQ(AllOf<Road>(), made) << "from the pools: nothing new is made";
}

// A road built again for another chart (not a replay) forgets the pieces of the one before: in
// the tenth of a second before its own ramps and lines are drawn, none of the old road's comes
// back, and once they are drawn only the new road's stand.
TEST_F(RoadPiecesTest, ARoadBuiltAgainForgetsThePiecesOfTheOneBefore) {
    ASSERT_TRUE(Build(LongChart()));
    ClockTo(85.0f);  // the third ramp stands
    ASSERT_NE(road->jumpRoads()[2].get(), nullptr);

    // The new ramp at 88 s and the old one at 90 s would both be due at clock 85. If the old road
    // were not forgotten, both would stand together, and the checks below would see it.
    road->RoadPointList = std::make_shared<MusicPointList>(
        MusicPointList{Ev("Road_Reset", 0), Ev("Road_Jump", 88, 88.5f, true), Ev("Road_Reset", 89), Ev("Road_Reset", 100)});
    road->Init(gc, [this] { ++callbacks; });
    // One frame passes with the clock unchanged. The new ramps are not drawn yet, so a non-empty
    // list here could only come from the old road.
    ClockTo(85.0f);
    EXPECT_TRUE(road->jumpRoads().empty()) << "the old road's ramps are not put back on the new road";
    EXPECT_TRUE(road->breakRoadLineList().empty());
    // Ten frames are 0.2 s, enough for the delayed drawing after a tenth of a second and for the
    // callback that follows it.
    Step(10);
    ASSERT_EQ(callbacks, 2);
    ASSERT_EQ(road->jumpRoads().size(), 1u);
    EXPECT_TRUE(road->breakRoadLineList().empty());
    ASSERT_NE(road->jumpRoads()[0].get(), nullptr);
    std::vector<JumpRoad*> ramps;
    // Passing false leaves out inactive nodes, so ramps that only wait hidden are not counted as
    // standing.
    roadRoot->GetComponentsInChildren(ramps, false);
    EXPECT_EQ(ramps.size(), 1u) << "only the new road's ramp stands";
    std::vector<BreakLine*> lines;
    roadRoot->GetComponentsInChildren(lines, false);
    EXPECT_TRUE(lines.empty());
    std::size_t looks = 0;
    // Each comparison adds 0 or 1. A second strip of this name would mean that the one from the
    // first build was left behind.
    for (std::size_t i = 0; i < roadRoot->childCount(); ++i) looks += roadRoot->child(i)->name() == "RoadSideLook";
    EXPECT_EQ(looks, 1u) << "one strip whose look the edges show";
    // The new chart has no gap, so only ramps and surface pieces can make up the number. The
    // lambda counts the surface entries whose handle is set and leaves out the run-up and run-out
    // roads, which do not count as standing pieces.
    EXPECT_EQ(road->standingPieces(), road->jumpRoads().size() + [this] {
        std::size_t n = 0;
        for (std::size_t i = 0; i < road->surfacePieces().size(); ++i) n += road->roadList()[i].get() != nullptr;
        return n;
    }());
}

}  // namespace
}  // namespace lumo
