/*
 * Steps emitters through engine time and counts their particles, covering emission, lifetime,
 * world and local space, hiding and orbiting. Make gives each emitter its own node and fixed
 * numbers; a test then adjusts fields, calls Play and advances with Step. One step is 1/50 s, so
 * the expected counts follow from rate, burst and lifetime.
 */
#include "engine/render/particle_emitter.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using engine::Node;
using engine::ParticleEmitter;

class ParticleEmitterTest : public lumo::test::EngineTest {
protected:
    ParticleEmitter* Make(bool localSpace) {
        Node* n = Node::Create("Effect");
        auto* e = n->AddComponent<ParticleEmitter>();
        e->rate = 50.0f;  // one per fixed step
        e->burst = 10;
        e->startLifetime = 0.5f;
        e->speed = 2.0f;
        e->localSpace = localSpace;
        return e;
    }
};

TEST_F(ParticleEmitterTest, PlayBurstsAndEmitsUntilStoppedThenTheParticlesDieOut) {
    ParticleEmitter* e = Make(false);
    EXPECT_TRUE(e->particles().empty());
    e->Play();
    EXPECT_EQ(e->particles().size(), 10u) << "the burst";
    Step(10);
    EXPECT_EQ(e->particles().size(), 20u) << "ten steps at one per step";
    for (const auto& p : e->particles()) {
        EXPECT_LT(p.age, p.lifetime);
        EXPECT_NEAR(glm::length(p.velocity), 2.0f, 1e-4f);
    }
    e->Stop();
    EXPECT_FALSE(e->isPlaying());
    // After these steps the burst is 15 steps old, 0.3 s of its 0.5 s life. The 25 steps that
    // follow bring even the youngest particle to about 0.6 s, so none is left.
    Step(5);
    EXPECT_EQ(e->particles().size(), 20u) << "no new particles, none old enough to die";
    Step(25);
    EXPECT_TRUE(e->particles().empty());

    // A timed effect stops emitting by itself.
    e->duration = 0.1f;
    e->burst = 0;
    e->Play();
    // The 0.1 s duration spans five steps at one particle each, and the 0.5 s lifetime keeps all
    // five alive through ten steps.
    Step(10);
    EXPECT_FALSE(e->isPlaying());
    EXPECT_EQ(e->particles().size(), 5u);
}

TEST_F(ParticleEmitterTest, WorldParticlesStayBehindAMovingEffectAndLocalOnesGoAlong) {
    ParticleEmitter* world = Make(false);
    ParticleEmitter* local = Make(true);
    for (ParticleEmitter* e : {world, local}) {
        e->rate = 0.0f;
        e->speed = 0.0f;
        e->Play();
        // Moved after Play, so both bursts were born with the node at z = 0; with zero speed only
        // the choice of space can separate them.
        e->node()->SetPosition({0, 0, 100});
    }
    Step();
    for (const auto& p : world->particles()) EXPECT_NEAR(world->WorldPosition(p).z, 0.0f, 1e-4f);
    for (const auto& p : local->particles()) EXPECT_NEAR(local->WorldPosition(p).z, 100.0f, 1e-4f);
}

TEST_F(ParticleEmitterTest, HiddenEffectsDropTheirParticlesAndReplayWhenShown) {
    ParticleEmitter* e = Make(false);
    e->playOnAwake = true;
    // The flag was set after the component was added, so switching the node off and on gives it an
    // enable that sees the flag.
    e->node()->SetActive(false);
    e->node()->SetActive(true);
    EXPECT_TRUE(e->isPlaying());
    const int starts = e->playCount();
    Step(3);
    e->node()->SetActive(false);
    EXPECT_FALSE(e->isPlaying());
    EXPECT_TRUE(e->particles().empty());
    e->node()->SetActive(true);
    EXPECT_EQ(e->playCount(), starts + 1);
    EXPECT_EQ(e->particles().size(), 10u);
}

TEST_F(ParticleEmitterTest, OrbitingParticlesCircleAtTheirRadius) {
    ParticleEmitter* e = Make(true);
    e->shape = "Circle";
    e->radius = 0.5f;
    e->speed = 0.0f;
    e->rate = 0.0f;
    e->orbit = 180.0f;
    e->startLifetime = 5.0f;
    e->Play();
    // A copy, because stepping changes the particle. At 180 degrees per second, 50 steps should
    // bring it to the opposite point, -first.
    const glm::vec3 first = e->particles()[0].position;
    Step(50);  // one second: half a turn
    const glm::vec3 later = e->particles()[0].position;
    EXPECT_NEAR(glm::length(later), 0.5f, 1e-3f);
    EXPECT_NEAR(glm::distance(later, -first), 0.0f, 1e-3f);
}

}  // namespace
