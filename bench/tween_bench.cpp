#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/scene/engine.h"
#include "engine/tween/tweens.h"

namespace {

using namespace engine::tween;

// A busy screen: pulsing nodes, endless colour fades and looping sequences with callbacks, all
// running; one engine frame each iteration.
void BM_TweenFrame(benchmark::State& state) {
    engine::Engine engine;
    const int n = static_cast<int>(state.range(0));
    std::vector<engine::Node*> nodes;
    float sink = 0;
    int callbacks = 0;
    for (int i = 0; i < n; ++i) {
        engine::Node* node = engine::Node::Create("N");
        nodes.push_back(node);
        Scale(node, 1.3f, 0.2f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::OutCirc);
        FromTo(0.0f, 1.0f, 0.4f, std::function<void(float)>([&sink](float v) { sink += v; })).SetLoops(-1, LoopType::Yoyo);
        Sequence::Create()
            .Append(LocalMoveY(node, 2.0f, 0.3f).SetEase(Ease::OutSine))
            .AppendCallback([&callbacks] { ++callbacks; })
            .Append(LocalMoveY(node, 0.0f, 0.3f))
            .SetLoops(-1);
    }
    engine.RunFrames(120);  // past every first loop: start values captured, lists at size
    const auto before = bench::AllocationCount();
    for (auto _ : state) engine.Tick(1.0 / 60.0);
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["tweens"] = 3.0 * n;
    benchmark::DoNotOptimize(sink);
    benchmark::DoNotOptimize(callbacks);
}
BENCHMARK(BM_TweenFrame)->Arg(10)->Arg(100);

// Making and finishing a score pulse, as every tile award does.
void BM_TweenPulseLifecycle(benchmark::State& state) {
    engine::Engine engine;
    engine::Node* label = engine::Node::Create("Score");
    Sequence pulse;
    for (auto _ : state) {
        pulse.Kill();
        pulse = Sequence::Create()
                    .Append(Scale(label, 1.5f, 0.1f).SetEase(Ease::OutCirc))
                    .Append(Scale(label, 1.0f, 0.1f).SetEase(Ease::OutCirc));
        engine.Tick(1.0 / 60.0);
    }
}
BENCHMARK(BM_TweenPulseLifecycle);

}  // namespace
