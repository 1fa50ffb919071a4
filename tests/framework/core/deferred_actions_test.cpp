/*
 * Checks how waits scheduled on a component count time or frames, run their actions and end, and
 * how the TimerManager singleton raises its hooks. The fixture puts one Waiter on a node; a test
 * schedules waits, advances the engine with Step() and then reads the returned handles, a counter
 * or a log. One step adds 0.02 seconds, so a threshold in seconds becomes a whole number of steps.
 * Actions capture locals by reference, so a pending wait must not be stepped once those locals are
 * gone.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/scene/engine.h"
#include "engine/time/time.h"
#include "framework/core/expand_behaviour.h"
#include "framework/core/timer_manager.h"
#include "test_support.h"

namespace {

using framework::ExpandBehaviour;
using framework::TimerManager;
using framework::WaitType;
using Handle = framework::DeferredActions::Handle;
using Log = std::vector<std::string>;

class Waiter : public ExpandBehaviour {};

// Every frame is one fixed step long, so each Step() is one fixed step and one frame step.
class DeferredActionsTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        waiter = engine::Node::Create("Waiter")->AddComponent<Waiter>();
    }
    // Schedules one wait of the given kind on `w` with the threshold (seconds, or frames).
    static Handle Schedule(ExpandBehaviour& w, WaitType type, float threshold, std::function<void()> action) {
        switch (type) {
            case WaitType::Update: return w.WaitUpdateTimeToDo(threshold, std::move(action));
            case WaitType::UnScaleUpdate: return w.WaitUnScaleUpdateTimeToDo(threshold, std::move(action));
            case WaitType::FixedUpdate: return w.WaitFixedUpdateTimeToDo(threshold, std::move(action));
            case WaitType::UnScaleFixedUpdate:
                return w.WaitUnScaleFixedUpdateTimeToDo(threshold, std::move(action));
            case WaitType::Frame: return w.WaitFrameToDo(static_cast<int>(threshold), std::move(action));
        }
        // Reached only by a value outside the listed enumerators; the caller then gets a null
        // handle.
        return nullptr;
    }
    static constexpr WaitType kKinds[] = {WaitType::Update, WaitType::UnScaleUpdate, WaitType::FixedUpdate,
                                          WaitType::UnScaleFixedUpdate, WaitType::Frame};

    // Borrowed from its node: it dangles once the node is destroyed, so a test that does so must
    // not use it again.
    Waiter* waiter = nullptr;
};

// A threshold of zero or less is met before any time passes, so the action has already run when
// the call returns, and the handle comes back complete with its Action emptied. The closing
// Step(3) must find nothing left to run.
TEST_F(DeferredActionsTest, NonPositiveThresholdRunsInsideTheCall) {
    for (WaitType kind : kKinds) {
        for (float threshold : {0.0f, -1.0f}) {
            int runs = 0;
            Handle h = Schedule(*waiter, kind, threshold, [&] { ++runs; });
            EXPECT_EQ(runs, 1) << static_cast<int>(kind) << " at " << threshold;
            EXPECT_TRUE(h->IsComplete);
            EXPECT_FALSE(h->Action);
            EXPECT_EQ(h->WaitType, kind);
        }
    }
    Step(3);
    EXPECT_EQ(waiter->Actions().PendingCount(), 0u);
}

TEST_F(DeferredActionsTest, FrameWaitsCountTheOwnersFrameSteps) {
    Log log;
    waiter->WaitFrameToDo(2, [&] { log.push_back("two"); });
    waiter->WaitFrameToDo(1, [&] { log.push_back("one"); });
    Step();
    EXPECT_EQ(log, (Log{"one"}));
    Step();
    EXPECT_EQ(log, (Log{"one", "two"}));
}

// 0.01 is less than one 0.02 step, so each timed wait is due in the next fixed step. Step 1 logs
// fixed@1 and frame@1, step 2 runs the waits those two actions scheduled, and step 3 runs the last
// tick. The fourth step shows that the chain has ended.
TEST_F(DeferredActionsTest, WaitScheduledFromAnActionStartsInTheNextStep) {
    Log log;
    int ticks = 0;
    // Recurring timers re-schedule themselves from inside their action.
    std::function<void()> tick = [&] {
        log.push_back("fixed@" + std::to_string(engine::Time::frameCount()));
        if (++ticks < 3) waiter->WaitFixedUpdateTimeToDo(0.01f, tick);
    };
    waiter->WaitFixedUpdateTimeToDo(0.01f, tick);
    waiter->WaitFrameToDo(1, [&] {
        log.push_back("frame@" + std::to_string(engine::Time::frameCount()));
        waiter->WaitFrameToDo(1, [&] { log.push_back("next@" + std::to_string(engine::Time::frameCount())); });
    });
    Step(4);
    EXPECT_EQ(log, (Log{"fixed@1", "frame@1", "fixed@2", "next@2", "fixed@3"}));
}

// Clearing takes the action away but leaves the wait counting. The sums after each step are 0.02,
// 0.04 and 0.06, so 0.05 is still ahead after two steps and passed on the third. The single run
// comes from the other wait.
TEST_F(DeferredActionsTest, ClearedWaitCompletesWithoutRunning) {
    int runs = 0;
    Handle cleared = waiter->WaitUpdateTimeToDo(0.05f, [&] { ++runs; });
    Handle kept = waiter->WaitUpdateTimeToDo(0.05f, [&] { ++runs; });
    cleared->ClearAction();
    EXPECT_TRUE(cleared->IsClear);
    Step(2);
    EXPECT_FALSE(cleared->IsComplete);
    Step(1);
    EXPECT_TRUE(cleared->IsComplete);
    EXPECT_TRUE(kept->IsComplete);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(waiter->Actions().PendingCount(), 0u);
}

// At time scale 0 the scaled kinds gain nothing per step, so their sums stay exactly 0 and can be
// compared exactly. The unscaled and frame waits finish well within 30 steps, which leaves Update
// and FixedUpdate pending.
TEST_F(DeferredActionsTest, TimeScaleZeroStopsOnlyScaledWaits) {
    engine::Time::SetTimeScale(0.0f);
    std::vector<Handle> handles;
    for (WaitType kind : kKinds) handles.push_back(Schedule(*waiter, kind, kind == WaitType::Frame ? 3 : 0.1f, {}));
    Step(30);
    for (const Handle& h : handles) {
        const bool scaled = h->WaitType == WaitType::Update || h->WaitType == WaitType::FixedUpdate;
        EXPECT_EQ(h->IsComplete, !scaled) << static_cast<int>(h->WaitType);
        if (scaled) {
            EXPECT_EQ(h->CurWaitTIme, 0.0f);
        }
    }
    EXPECT_EQ(waiter->Actions().PendingCount(), 2u);
}

// Disabling freezes the counters without resetting them. One step gives 1 frame and 0.02 seconds,
// the ten disabled steps add nothing, and two more give 3 frames and 0.06 seconds, so both waits
// complete in the same step.
TEST_F(DeferredActionsTest, DisabledComponentResumesWhereItStood) {
    Handle frames = waiter->WaitFrameToDo(3, {});
    Handle timed = waiter->WaitFixedUpdateTimeToDo(0.05f, {});
    Step();
    waiter->SetEnabled(false);
    Step(10);
    EXPECT_EQ(frames->CurFrame, 1);
    EXPECT_EQ(timed->CurWaitTIme, engine::Time::kFixedStep);
    waiter->SetEnabled(true);
    Step();
    EXPECT_FALSE(frames->IsComplete);
    Step();
    EXPECT_TRUE(frames->IsComplete);
    EXPECT_TRUE(timed->IsComplete);
}

TEST_F(DeferredActionsTest, TimedWaitFiresWhenTheFloatSumReachesIt) {
    for (float threshold : {0.06f, 0.1f, 0.3f, 0.5f}) {
        // The step on which a 32-bit sum of step lengths first reaches the threshold (0.1 needs six
        // steps, not five; a 64-bit sum would need 26 steps for 0.5, not 25).
        float sum = 0.0f;
        int expected = 0;
        while (!(sum >= threshold)) {
            sum += engine::Time::kFixedStep;
            ++expected;
        }
        int firedFixed = 0, firedFrame = 0, step = 0;
        // The actions read step by reference when they run, which is why it is raised before
        // Step(). The three extra steps let a late wait record its real number instead of leaving
        // 0.
        waiter->WaitFixedUpdateTimeToDo(threshold, [&] { firedFixed = step; });
        waiter->WaitUpdateTimeToDo(threshold, [&] { firedFrame = step; });
        while (step < expected + 3) {
            ++step;
            Step();
        }
        EXPECT_EQ(firedFixed, expected) << threshold;
        EXPECT_EQ(firedFrame, expected) << threshold;
    }
}

// A failing action still completes its wait. Three steps are taken so that a retry would show up
// as a higher count or a second log line.
TEST_F(DeferredActionsTest, ThrowingActionIsLoggedAndTheStepCarriesOn) {
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
    int runs = 0;
    Handle bad = waiter->WaitFrameToDo(1, [&] {
        ++runs;
        throw std::runtime_error("boom");
    });
    Handle good = waiter->WaitFrameToDo(1, [&] { ++runs; });
    Step(3);
    // Restored before the checks, because a failing ASSERT_EQ returns at once and would leave the
    // capturing logger in place.
    spdlog::set_default_logger(previous);

    EXPECT_EQ(runs, 2) << "the failing action ran once and the next one still ran";
    EXPECT_TRUE(bad->IsComplete);
    EXPECT_TRUE(good->IsComplete);
    auto lines = sink->last_formatted();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("boom"), std::string::npos) << lines[0];
}

// Both waits are due in the same step. The first destroys the node that owns the component, so the
// second has to be dropped in the middle of that step.
TEST_F(DeferredActionsTest, ActionDestroyingItsOwnerEndsTheStepSafely) {
    int runs = 0;
    waiter->WaitFrameToDo(1, [&] {
        ++runs;
        engine_->DestroyImmediate(waiter->node());
    });
    waiter->WaitFrameToDo(1, [&] { ++runs; });
    Step(2);
    EXPECT_EQ(runs, 1) << "waits are dropped with their component";
}

// Hook subscribers that log and can take themselves off.
struct Hooks {
    Log log;
    TimerManager* tm = nullptr;
    void A() { log.push_back("A"); }
    void B() { log.push_back("B"); }
    // Changes the list while it is being raised. Remove is given a freshly bound Callback, so two
    // bindings of the same method and object must compare equal.
    void SelfRemoving() {
        log.push_back("S");
        tm->UpdateEvent.Remove(framework::Callback::Bind<&Hooks::SelfRemoving>(this));
        tm->UpdateEvent.Add(framework::Callback::Bind<&Hooks::B>(this));
    }
    void Late() { log.push_back("late"); }
};

class Recorder : public engine::Component {
public:
    Log* log = nullptr;
    void Update() override { log->push_back("update"); }
};

// UpdateEvent is raised before the components' Update and LateUpdateEvent after it. B joins the
// list during the first raise, so it is logged from the second step on.
TEST_F(DeferredActionsTest, TimerManagerHooksWalkTheListAsItStoodAtTheRaise) {
    TimerManager& tm = TimerManager::Instance();
    Hooks h;
    h.tm = &tm;
    using framework::Callback;
    tm.UpdateEvent.Add(Callback::Bind<&Hooks::SelfRemoving>(&h));
    tm.UpdateEvent.Add(Callback::Bind<&Hooks::A>(&h));
    tm.LateUpdateEvent.Add(Callback::Bind<&Hooks::Late>(&h));
    auto* rec = engine::Node::Create("Recorder")->AddComponent<Recorder>();
    rec->log = &h.log;
    Step();
    EXPECT_EQ(h.log, (Log{"S", "A", "update", "late"}));

    h.log.clear();
    Step();
    EXPECT_EQ(h.log, (Log{"A", "B", "update", "late"}));

    // Added twice runs twice; removal takes the most recent occurrence.
    tm.LateUpdateEvent.Remove(Callback::Bind<&Hooks::Late>(&h));
    tm.LateUpdateEvent.Remove(Callback::Bind<&Hooks::Late>(&h));  // no longer there: nothing
    // The update list goes from A B to A B A, then to A A, to A A B, and ends as A B once one A is
    // removed.
    tm.UpdateEvent.Add(Callback::Bind<&Hooks::A>(&h));
    tm.UpdateEvent.Remove(Callback::Bind<&Hooks::B>(&h));
    tm.UpdateEvent.Add(Callback::Bind<&Hooks::B>(&h));
    tm.UpdateEvent.Remove(Callback::Bind<&Hooks::A>(&h));
    h.log.clear();
    Step();
    EXPECT_EQ(h.log, (Log{"A", "B", "update"}));
}

// The manager's node sits in the persistent scene, so opening another scene leaves the manager and
// its waits alone. 0.02 seconds is met in the first step and 2 frames in the second.
TEST_F(DeferredActionsTest, TimerManagerWaitsSurviveSceneLoads) {
    int fired = 0;
    Handle h = TimerManager::WaitFrameToDo(2, [&] { ++fired; });
    TimerManager::WaitUnScaleFixedUpdateTimeToDo(0.02f, [&] { ++fired; });
    TimerManager& tm = TimerManager::Instance();
    EXPECT_EQ(tm.node()->name(), "TimerManager");
    EXPECT_EQ(tm.node()->scene(), &engine_->persistentScene());
    engine_->OpenScene(std::make_unique<engine::Scene>("Next", ""));
    Step(2);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(h->IsComplete);
    EXPECT_EQ(&TimerManager::Instance(), &tm);
}

}  // namespace
