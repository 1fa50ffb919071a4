#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/component.h"
#include "engine/scene/engine.h"
#include "test_support.h"

namespace {

using engine::Time;

struct Counter : engine::Component {
    int fixed = 0, frames = 0;
    float fixedSum = 0, frameSum = 0;
    std::vector<std::int64_t> steps;  // the step count each fixed step saw
    void FixedUpdate() override {
        ++fixed;
        fixedSum += Time::deltaTime();
        steps.push_back(Time::fixedStepCount());
    }
    void Update() override {
        ++frames;
        frameSum += Time::deltaTime();
    }
};

class TickTest : public lumo::test::EngineTest {};

TEST_F(TickTest, FixedStepsFollowAccumulatedTime) {
    auto* c = engine::Node::Create("C")->AddComponent<Counter>();
    eng().RunFrames(60, 1.0 / 60.0);  // one second
    EXPECT_EQ(c->frames, 60);
    EXPECT_EQ(c->fixed, 50);
    EXPECT_NEAR(c->fixedSum, 1.0f, 1e-4);
    // Each step is counted as it begins, so a step knows its own number, and the count stays
    // between steps.
    ASSERT_EQ(c->steps.size(), 50u);
    for (std::size_t i = 0; i < c->steps.size(); ++i) EXPECT_EQ(c->steps[i], static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(Time::fixedStepCount(), 50);
}

TEST_F(TickTest, TimeScaleScalesDeltasButNotUnscaledClocks) {
    auto* c = engine::Node::Create("C")->AddComponent<Counter>();
    Time::SetTimeScale(0.0f);
    eng().RunFrames(10, 0.02);
    EXPECT_EQ(c->fixed, 10) << "fixed steps keep their real-time rate";
    EXPECT_FLOAT_EQ(c->fixedSum, 0.0f);
    EXPECT_FLOAT_EQ(c->frameSum, 0.0f);
    EXPECT_NEAR(Time::unscaledTime(), 0.2, 1e-9);
    EXPECT_NEAR(Time::time(), 0.0, 1e-9);
    Time::SetTimeScale(1.0f);
}

TEST_F(TickTest, LongStallDoesNotBurstFixedSteps) {
    auto* c = engine::Node::Create("C")->AddComponent<Counter>();
    eng().Tick(5.0);
    EXPECT_LE(c->fixed, 13);
}

}  // namespace
