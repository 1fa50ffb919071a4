/*
 * Times one fixed step of the physics world while a capsule body runs down a road of trigger
 * boxes, with or without a tube trigger lying along it. Both benchmarks go through RunSteps, which
 * builds a Road and then alternates Advance, which moves the runner, with a Step of the world. The
 * allocation count is first read after the warm-up, so building the scene and growing the lists
 * stay out of it.
 */
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/tube_collider.h"
#include "engine/spline/spline_computer.h"
#include "engine/scene/engine.h"
#include "engine/scene/services.h"

namespace {

using engine::Node;

// A road of N tiles, 10 units apart on the four lanes, under the same kind of parents a run has,
// and a runner body sweeping 2 units per step (100 units/s at 50 Hz).
struct Road {
    // Members are destroyed in reverse order, so the services go before the engine; both exist
    // before the constructor body fetches the world and creates nodes.
    engine::Engine engine;
    engine::Services services;  // the world ends with the road
    engine::PhysicsWorld* world;
    Node* runner;
    engine::TubeCollider* trail = nullptr;
    float length;

    Road(int tiles, bool withTrail) : length(10.0f * static_cast<float>(tiles)) {
        world = &engine::PhysicsWorld::Instance();
        Node* game = Node::Create("Game3D");
        Node* holder = Node::Create("Tiles", game);
        const float lanes[4] = {-6, -2, 2, 6};
        for (int i = 0; i < tiles; ++i) {
            Node* tile = Node::Create("Tempo", holder);
            tile->SetLocalPosition({0, 0, 10.0f * static_cast<float>(i)});
            Node* model = Node::Create("model", tile);
            model->SetLocalPosition({lanes[i % 4], 0, 0});
            auto* box = tile->AddComponent<engine::BoxCollider>();
            box->SetSize({3, 2, 0.5f});
            // The tile node stays at x = 0 and only its model is shifted into the lane, so the
            // box, which sits on the tile node, repeats the lane offset in its centre.
            box->SetCenter({lanes[i % 4], 0.8f, 0});
            box->SetIsTrigger(true);
        }
        if (withTrail) {
            Node* t = Node::Create("trail", holder);
            auto* curve = t->AddComponent<engine::SplineComputer>();
            std::vector<engine::SplinePoint> pts(4);
            for (int i = 0; i < 4; ++i) {
                pts[static_cast<std::size_t>(i)].position = {2, 1.6f, 100.0f * static_cast<float>(i)};
                pts[static_cast<std::size_t>(i)].tangent = pts[static_cast<std::size_t>(i)].tangent2 =
                    pts[static_cast<std::size_t>(i)].position;
            }
            curve->SetPoints(pts);
            trail = t->AddComponent<engine::TubeCollider>();
            trail->SetRadius(0.5f);
            trail->SetIsTrigger(true);
        }
        runner = Node::Create("Player");
        Node* model = Node::Create("Model", runner);
        model->AddComponent<engine::Rigidbody>();
        auto* body = model->AddComponent<engine::CapsuleCollider>();
        body->SetRadius(0.5f);
        body->SetHeight(2.0f);
        body->SetCenter({0, 1, 0});
    }

    ~Road() { engine.Stop(); }

    void Advance(float& z, float x) {
        z += 2.0f;
        // With 50 tiles the length is 500: z = 500 still passes and 502 goes back to 0, so a lap
        // takes 251 steps.
        if (z > length) {
            z = 0.0f;
            runner->Find("Model")->GetComponent<engine::Rigidbody>()->Teleport();
        }
        runner->SetLocalPosition({x, 0, z});
        // The clip start is a fraction that repeats every 300 units, the span of the trail's
        // points: z = 450 gives 0.5, and z = 300 gives 0 again.
        if (trail) trail->SetClipFrom(std::fmod(z / 300.0, 1.0));
    }
};

void RunSteps(benchmark::State& state, bool withTrail) {
    Road road(static_cast<int>(state.range(0)), withTrail);
    float z = 0.0f;
    // Warm up: every list reaches its working size.
    for (int i = 0; i < 2000; ++i) {
        road.Advance(z, 2.0f);
        road.world->Step(0.02f);
    }
    auto before = bench::AllocationCount();
    for (auto _ : state) {
        road.Advance(z, 2.0f);
        road.world->Step(0.02f);
    }
    state.counters["allocs_per_op"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
}

void BM_PhysicsStep(benchmark::State& state) { RunSteps(state, false); }
BENCHMARK(BM_PhysicsStep)->Arg(50)->Arg(300)->Arg(1000);

// The same with a trail whose clip start moves every step.
void BM_PhysicsStepWithTrail(benchmark::State& state) { RunSteps(state, true); }
// 300 tiles, as in the middle case above, so the two figures differ by the cost of the trail.
BENCHMARK(BM_PhysicsStepWithTrail)->Arg(300);

}  // namespace
