/*
 * Times raising an event to eight listeners and stepping deferred waits, and reports heap
 * allocations per iteration beside the time. The event benchmarks build Listeners, then fetch the
 * event center and call Notice in the loop, where a Sink adds the payload to its total. Each
 * benchmark reads AllocationCount just before its loop and hands the value to ReportAllocations
 * after it. The count covers the whole process, so anything allocated between the two readings is
 * charged to the loop.
 */
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/scene/services.h"
#include "framework/core/deferred_actions.h"
#include "framework/core/event_center.h"
#include "framework/core/event_listener.h"

namespace {

using framework::EventCenter;
using framework::EventData;
using framework::EventID;

class Sink : public framework::IHandleEvent {
public:
    std::span<const EventID> EventList() const override { return kEvents; }
    void HandleEvent(EventID, const EventData& data) override {
        if (auto v = data.AsInt()) total += *v;
        if (auto s = data.AsString()) total += static_cast<long>(s->size());
    }
    static constexpr EventID kEvents[] = {EventID::ChangeColor, EventID::PlayTempoAim};
    long total = 0;
};

// Eight listeners on one event, as the tiles of a busy stretch of road would be, on an event
// center of their own that ends after them.
struct Listeners {
    // Members are destroyed in reverse order: the listeners go first, while the sinks whose
    // addresses they were given and the services still exist. Keep this order when adding members.
    engine::Services services;
    Listeners() {
        for (auto& s : sinks) listeners.push_back(std::make_unique<framework::EventListener>(&s, true));
    }
    std::array<Sink, 8> sinks;
    std::vector<std::unique_ptr<framework::EventListener>> listeners;
};

// The right-hand side is evaluated before `counters` is indexed, so the map entry made for this
// counter is not in the difference. kAvgIterations divides by the iterations: 500 allocations over
// 1,000 iterations show as 0.5.
void ReportAllocations(benchmark::State& state, std::uint64_t before) {
    state.counters["allocs_per_op"] = benchmark::Counter(
        static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_EventRaiseInt(benchmark::State& state) {
    Listeners l;
    EventCenter& center = EventCenter::Instance();
    const auto before = bench::AllocationCount();
    for (auto _ : state) center.Notice(EventID::ChangeColor, 3);
    ReportAllocations(state, before);
    benchmark::DoNotOptimize(l.sinks[0].total);
}
BENCHMARK(BM_EventRaiseInt);

// The literal has 36 characters, too many for the inline buffer of a std::string, so a string made
// from it while the event is raised shows in the count.
void BM_EventRaiseStringLiteral(benchmark::State& state) {
    Listeners l;
    EventCenter& center = EventCenter::Instance();
    const auto before = bench::AllocationCount();
    for (auto _ : state) center.Notice(EventID::PlayTempoAim, "Road_Jump_with_a_long_tag_beyond_sso");
    ReportAllocations(state, before);
    benchmark::DoNotOptimize(l.sinks[0].total);
}
BENCHMARK(BM_EventRaiseStringLiteral);

void BM_EventRaiseExistingString(benchmark::State& state) {
    Listeners l;
    EventCenter& center = EventCenter::Instance();
    const std::string tag = "a chart tag long enough to live on the heap";
    const auto before = bench::AllocationCount();
    for (auto _ : state) center.Notice(EventID::PlayTempoAim, tag);
    ReportAllocations(state, before);
    benchmark::DoNotOptimize(l.sinks[0].total);
}
BENCHMARK(BM_EventRaiseExistingString);

// Sixteen pending waits of each kind, far from due: one frame step and one fixed step.
void BM_DeferredStepIdle(benchmark::State& state) {
    framework::DeferredActions actions;
    int fired = 0;
    for (int i = 0; i < 16; ++i) {
        actions.WaitUpdateTimeToDo(1e9f, [&] { ++fired; });
        actions.WaitUnScaleUpdateTimeToDo(1e9f, [&] { ++fired; });
        actions.WaitFrameToDo(1 << 30, [&] { ++fired; });
        actions.WaitFixedUpdateTimeToDo(1e9f, [&] { ++fired; });
        actions.WaitUnScaleFixedUpdateTimeToDo(1e9f, [&] { ++fired; });
    }
    actions.FrameStep(0.02f, 0.02f);  // moves the queued waits into their lists
    actions.FixedStep(0.02f, 0.02f);
    // Read after one step of each kind, so moving the 80 waits out of the queue is not counted.
    const auto before = bench::AllocationCount();
    for (auto _ : state) {
        actions.FrameStep(0.02f, 0.02f);
        actions.FixedStep(0.02f, 0.02f);
    }
    ReportAllocations(state, before);
    benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_DeferredStepIdle);

// One wait of each kind scheduled and fired by the next steps, beside 16 idle waits of each kind.
void BM_DeferredScheduleFire(benchmark::State& state) {
    framework::DeferredActions actions;
    int fired = 0;
    // No step runs before the count is read, so the first iteration also moves these 80 queued
    // waits.
    for (int i = 0; i < 16 * 5; ++i) actions.WaitUpdateTimeToDo(1e9f, [&] { ++fired; });
    const auto before = bench::AllocationCount();
    for (auto _ : state) {
        actions.WaitUpdateTimeToDo(0.01f, [&] { ++fired; });
        actions.WaitUnScaleUpdateTimeToDo(0.01f, [&] { ++fired; });
        actions.WaitFrameToDo(1, [&] { ++fired; });
        actions.WaitFixedUpdateTimeToDo(0.01f, [&] { ++fired; });
        actions.WaitUnScaleFixedUpdateTimeToDo(0.01f, [&] { ++fired; });
        actions.FrameStep(0.02f, 0.02f);
        actions.FixedStep(0.02f, 0.02f);
    }
    ReportAllocations(state, before);
    // The 0.01 waits are shorter than the 0.02 steps, so all five fire within their own iteration:
    // 1,000 iterations must give 5,000, or the run is reported as an error.
    if (fired != static_cast<int>(state.iterations()) * 5) state.SkipWithError("waits did not fire");
}
BENCHMARK(BM_DeferredScheduleFire);

}  // namespace
