/*
 * Times the road spline and the mesh built from it: evaluating, projecting, measuring from
 * scratch, growing point by point, and rebuilding with a moving clip. RoadPoints gives the same
 * control points on every run, and N segments need N + 1 of them. The evaluate, project and clip
 * benchmarks also report allocations per iteration, counted from after their set-up.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/spline/curve_mesh.h"
#include "engine/spline/mesh.h"
#include "engine/spline/spline.h"

namespace {

using engine::Spline;
using engine::SplinePoint;

// A winding, rolling road: one point every 50 units.
std::vector<SplinePoint> RoadPoints(int count) {
    std::vector<SplinePoint> pts;
    for (int i = 0; i < count; ++i) {
        float a = 0.3f * i;
        glm::vec3 pos(40.0f * std::sin(a), 5.0f * std::sin(0.7f * i), 50.0f * i);
        // The horizontal derivative of the position: x changes by 40 * 0.3 = 12 times cos(a) per
        // point, z by 50. The height's slope is left out, so the handles stay level even where the
        // road climbs.
        glm::vec3 dir = glm::normalize(glm::vec3(12.0f * std::cos(a), 0.0f, 50.0f));
        SplinePoint p;
        p.position = pos;
        // The handles reach 16 units either way, about a third of the 50-unit spacing. At i = 0,
        // dir is about (0.233, 0, 0.972) and tangent2 about (3.7, 0, 15.6).
        p.tangent = pos - dir * 16.0f;
        p.tangent2 = pos + dir * 16.0f;
        p.normal = glm::normalize(glm::vec3(0.2f * std::sin(a), 1.0f, 0.0f));
        pts.push_back(p);
    }
    return pts;
}

Spline Measured(const std::vector<SplinePoint>& pts) {
    Spline s;
    s.SetSampleRate(20);
    s.SetPoints(pts);
    s.Rebuild();
    return s;
}

void BM_SplineEvaluate(benchmark::State& state) {
    Spline s = Measured(RoadPoints(static_cast<int>(state.range(0)) + 1));
    double p = 0.0;
    auto before = bench::AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.Evaluate(p));
        p += 0.000123;
        // Subtracting 1 keeps the remainder, so the next pass samples slightly different
        // positions. A pass takes about 8130 steps, some 27 per segment with 300 segments.
        if (p > 1.0) p -= 1.0;
    }
    state.counters["allocs_per_op"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SplineEvaluate)->Arg(300);

void BM_SplineProject(benchmark::State& state) {
    // A trail: a short spline, projected every physics step while the runner rides it.
    Spline s = Measured(RoadPoints(static_cast<int>(state.range(0)) + 1));
    double p = 0.0;
    auto before = bench::AllocationCount();
    for (auto _ : state) {
        // The probe is moved off the curve. Evaluate runs inside the timed loop, so its cost is
        // part of the result.
        glm::vec3 probe = s.Evaluate(p).position + glm::vec3(1.0f, 0.5f, 0.0f);
        benchmark::DoNotOptimize(s.Project(probe));
        p += 0.0123;
        if (p > 1.0) p -= 1.0;
    }
    state.counters["allocs_per_op"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SplineProject)->Arg(4)->Arg(300);

// Measuring a whole road of N segments at once.
void BM_SplineFullRebuild(benchmark::State& state) {
    auto pts = RoadPoints(static_cast<int>(state.range(0)) + 1);
    for (auto _ : state) {
        Spline s;
        s.SetSampleRate(20);
        s.SetPoints(pts);
        s.Rebuild();
        benchmark::DoNotOptimize(s.Length());
    }
}
BENCHMARK(BM_SplineFullRebuild)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Adding one segment to a road of N segments: the cost of one road event, independent of N.
void BM_SplineAppendOne(benchmark::State& state) {
    auto n = static_cast<std::size_t>(state.range(0));
    // For N = 100 this makes 102 points: prefix views the first 101, which form 100 segments, and
    // index 101 is the one appended. The span points into pts, so pts must not be resized.
    auto pts = RoadPoints(static_cast<int>(n) + 2);
    std::span<const SplinePoint> prefix(pts.data(), n + 1);
    Spline s = Measured({pts.begin(), pts.begin() + static_cast<long>(n) + 1});
    for (auto _ : state) {
        s.AppendPoints(std::span(pts).subspan(n + 1, 1));
        benchmark::DoNotOptimize(s.Length());
        // Back to N segments off the clock; otherwise the road would grow with every iteration.
        state.PauseTiming();
        s.SetPoints(prefix);
        s.Rebuild();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SplineAppendOne)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Growing a road one point at a time from nothing to N segments.
void BM_SplineGrowByAppending(benchmark::State& state) {
    auto pts = RoadPoints(static_cast<int>(state.range(0)) + 1);
    for (auto _ : state) {
        Spline s;
        s.SetSampleRate(20);
        // The first append leaves a single point and no segment; each of the other N adds one.
        for (const auto& p : pts) s.AppendPoints(std::span(&p, 1));
        benchmark::DoNotOptimize(s.Length());
    }
}
BENCHMARK(BM_SplineGrowByAppending)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A trail's clip start following the rider every step.
void BM_CurveMeshMoveClip(benchmark::State& state) {
    Spline s = Measured(RoadPoints(5));
    engine::Mesh source = engine::MeshFactory::Strip(2.0f, 10.0f, 40, 1);
    engine::CurveMesh builder;
    engine::Mesh out;
    engine::CurveMeshSettings settings;
    // The first build comes before the count starts, so its allocations are not charged to the
    // loop, which reuses builder and out.
    builder.Build(s, source, settings, out);
    auto before = bench::AllocationCount();
    double from = 0.0;
    for (auto _ : state) {
        settings.clipFrom = from;
        builder.Build(s, source, settings, out);
        benchmark::DoNotOptimize(out.vertices.data());
        from += 0.01;
        if (from > 1.0) from = 0.0;
    }
    state.counters["allocs_per_op"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CurveMeshMoveClip);

}  // namespace
