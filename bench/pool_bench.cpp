#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/scene/node.h"
#include "engine/scene/engine.h"
#include "engine/time/time.h"
#include "framework/core/mono_pool.h"
#include "framework/core/pool.h"
#include "framework/core/pool_object.h"

namespace {

void ReportAllocations(benchmark::State& state, std::uint64_t before) {
    state.counters["allocs_per_op"] = benchmark::Counter(
        static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

// One hand-out and one give-back on a warm pool of scene objects.
void BM_MonoPoolCycle(benchmark::State& state) {
    engine::Engine eng;
    auto tmpl = engine::Node::CreateDetached("MonoPool");
    framework::MonoPool* pool = framework::MonoPool::BuildPool(tmpl.get(), false, "Bench");
    pool->PreLoad(8);
    std::uint32_t cycles = 0;
    auto cycle = [&] {
        framework::IMonoPoolObject* object = pool->GetObjectFromPool();
        benchmark::DoNotOptimize(object);
        object->RecycleToPool();
        // A game frame ends every so often; the engine tidies its component lists there.
        if ((++cycles & 255u) == 0) eng.Tick(engine::Time::kFixedStep);
    };
    // Warm up: every object started while live, and the engine's per-frame lists grown to their
    // steady size, so only steady-state work is measured.
    for (int i = 0; i < 8; ++i) pool->GetObjectFromPool();
    eng.Tick(engine::Time::kFixedStep);
    pool->RecycleUsingObjects();
    for (int i = 0; i < 4096; ++i) cycle();

    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) cycle();
    ReportAllocations(state, before);
}
BENCHMARK(BM_MonoPoolCycle);

struct Plain : framework::PoolObject {
    int resets = 0;
    void OnPoolObjectReset() override { ++resets; }
};

// The same on a plain pool.
void BM_PoolCycle(benchmark::State& state) {
    framework::Pool pool([] { return std::make_unique<Plain>(); });
    pool.PreLoad(8);

    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        framework::IPoolObject* object = pool.GetObjectFromPool();
        benchmark::DoNotOptimize(object);
        object->RecycleToPool();
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_PoolCycle);

}  // namespace
