#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/component.h"
#include "engine/scene/engine.h"
#include "engine/scene/registry.h"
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

// The ways a type can come by its per-step hooks: the engine leaves out only hooks no class of
// the hierarchy declares, and still calls every other one, however it is declared.
int gHookCalls = 0;
struct FixedOnly : engine::Component {
    LUMO_COMPONENT(FixedOnly)
    void FixedUpdate() override { ++gHookCalls; }
};
struct Inherits : FixedOnly {  // the hook from its base
    LUMO_COMPONENT(Inherits)
};
struct CallsBase : FixedOnly {  // its own hook that runs the base's first
    LUMO_COMPONENT(CallsBase)
    void FixedUpdate() override {
        FixedOnly::FixedUpdate();
        ++gHookCalls;
    }
    void Update() override {
        Component::Update();  // the empty one
        ++gHookCalls;
    }
};
class Hidden : public engine::Component {  // hooks declared private
public:
    LUMO_COMPONENT(Hidden)
private:
    void Update() override { ++gHookCalls; }
    void LateUpdate() override { ++gHookCalls; }
};
struct None : engine::Component {
    LUMO_COMPONENT(None)
};

using C = engine::Component;
static_assert(C::IdleHooksOf<FixedOnly>() == (C::kIdleUpdate | C::kIdleLateUpdate));
static_assert(C::IdleHooksOf<Inherits>() == (C::kIdleUpdate | C::kIdleLateUpdate));
static_assert(C::IdleHooksOf<CallsBase>() == C::kIdleLateUpdate);
static_assert(C::IdleHooksOf<Hidden>() == C::kIdleFixedUpdate);
static_assert(C::IdleHooksOf<None>() == (C::kIdleFixedUpdate | C::kIdleUpdate | C::kIdleLateUpdate));

TEST_F(TickTest, EveryDeclaredHookRunsWhetherAddedOrCopied) {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<FixedOnly>();
    registry.Register<Inherits>();
    registry.Register<CallsBase>();
    registry.Register<Hidden>();
    registry.Register<None>();
    // Per frame of one fixed step: FixedOnly 1, Inherits 1, CallsBase 2 + 1, Hidden 2.
    constexpr int kPerFrame = 7;
    auto tmpl = engine::Node::CreateDetached("Template");
    auto add = [](engine::Node* n) {
        n->AddComponent<FixedOnly>();
        n->AddComponent<Inherits>();
        n->AddComponent<CallsBase>();
        n->AddComponent<Hidden>();
        n->AddComponent<None>();
    };
    add(tmpl.get());
    add(engine::Node::Create("Added"));
    gHookCalls = 0;
    eng().RunFrames(3, Time::kFixedStep);
    EXPECT_EQ(gHookCalls, 3 * kPerFrame) << "added with their types";
    tmpl->Instantiate();  // copies made by the registry's factories
    gHookCalls = 0;
    eng().RunFrames(3, Time::kFixedStep);
    EXPECT_EQ(gHookCalls, 2 * 3 * kPerFrame) << "and copied from a template";
    // A component disabled and enabled again keeps what it skips and what it runs.
    auto* again = engine::Node::Create("Again")->AddComponent<CallsBase>();
    eng().RunFrames(1, Time::kFixedStep);
    again->SetEnabled(false);
    again->SetEnabled(true);
    gHookCalls = 0;
    eng().RunFrames(1, Time::kFixedStep);
    EXPECT_EQ(gHookCalls, 2 * kPerFrame + 3);
}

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
