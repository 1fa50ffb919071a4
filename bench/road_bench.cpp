#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/spline/spline.h"
#include "track/from_scratch_road_builder.h"
#include "track/road_builder.h"

namespace {

using lumo::MusicPoint;
using lumo::MusicPointList;
using lumo::RoadBuilder;
using lumo::RoadSplinePoint;

// A chart written the way the chart guide asks: every shape, jump and gap held for its length,
// each followed by a little straight road, cycling through every shape with the curves alternating
// so the road never heads back. `count` events, or as many as fit in `seconds` when that is given.
MusicPointList Chart(int count, float seconds = 0.0f) {
    static const char* const kCycle[] = {"Road_Wave",   "Road_Jump",  "Road_Ring360", "Road_TurnL",
                                         "Road_Ang360", "Road_TurnR", "Road_Ang90L",  "Road_Break",
                                         "Road_TurnR",  "Road_Ang90R", "Road_TurnL"};
    MusicPointList road;
    auto add = [&road](const char* tag, float start, float end) {
        MusicPoint p;
        p.tag = tag;
        p.startTime = start;
        p.endTime = end;
        p.longPress = end > start;
        road.push_back(p);
    };
    add("Road_Reset", 0.0f, 0.0f);
    float t = 0.5f;
    for (int i = 0;; ++i) {
        const char* tag = kCycle[i % std::size(kCycle)];
        const bool brief = tag == std::string("Road_Jump") || tag == std::string("Road_Break");
        const float end = t + (brief ? 0.5f : 2.0f);
        const bool full = seconds > 0.0f ? end + 0.5f > seconds : static_cast<int>(road.size()) + 2 >= count;
        if (full) break;
        add(tag, t, end);
        add("Road_Reset", end + 0.25f, end + 0.25f);
        t = end + 0.5f;
    }
    add("Road_Reset", seconds > 0.0f ? seconds : t, seconds > 0.0f ? seconds : t);
    return road;
}

// The whole curve rebuilt from scratch after every event, as a reference.
class FromScratch final : public lumo::test::FromScratchRoadBuilder {
public:
    FromScratch() : FromScratchRoadBuilder(100.0f, [] { return 0.25f; }) {}
};

std::vector<float> Lengths(const RoadBuilder& b) {
    std::vector<float> out;
    for (const auto& r : b.eventRecords()) out.push_back(r.lengthAfter);
    return out;
}

template <class Builder>
void LayOut(benchmark::State& state, Builder& builder) {
    const MusicPointList chart = Chart(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MusicPointList road = chart;
        engine::Spline curve;
        builder.CuntRoadInform(road, curve);
        benchmark::DoNotOptimize(curve.Length());
    }
    state.counters["events"] = static_cast<double>(chart.size());
    state.counters["control_points"] = static_cast<double>(builder.splinePointList().size());
}

void BM_RoadLayout_Incremental(benchmark::State& state) {
    RoadBuilder builder(100.0f, [] { return 0.25f; });
    LayOut(state, builder);
    // The reference must agree to the last bit, or the comparison means nothing.
    FromScratch reference;
    MusicPointList road = Chart(static_cast<int>(state.range(0)));
    engine::Spline curve;
    reference.CuntRoadInform(road, curve);
    if (Lengths(reference) != Lengths(builder)) state.SkipWithError("incremental lengths differ from the reference");
}
BENCHMARK(BM_RoadLayout_Incremental)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RoadLayout_FromScratchReference(benchmark::State& state) {
    FromScratch builder;
    LayOut(state, builder);
}
BENCHMARK(BM_RoadLayout_FromScratchReference)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// What set-up does for a 5-minute song: the road, the end road and both sample lists.
void BM_RoadSetUp_FiveMinutes(benchmark::State& state) {
    const MusicPointList chart = Chart(0, 300.0f);
    std::size_t samples = 0;
    for (auto _ : state) {
        MusicPointList road = chart;
        RoadBuilder builder(100.0f, [] { return 0.25f; });
        engine::Spline curve, endCurve;
        builder.CuntRoadInform(road, curve);
        builder.BuildEndRoad(endCurve);
        std::vector<engine::SplineSample> roadSamples, endSamples;
        builder.RoadSampPoint(curve, endCurve, roadSamples, endSamples);
        samples = roadSamples.size() + endSamples.size();
        benchmark::DoNotOptimize(roadSamples.data());
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["events"] = static_cast<double>(chart.size());
}
BENCHMARK(BM_RoadSetUp_FiveMinutes)->Unit(benchmark::kMillisecond);

// The runner's per-step query.
void BM_RoadGetSamplePoint(benchmark::State& state) {
    MusicPointList road = Chart(0, 300.0f);
    RoadBuilder builder(100.0f, [] { return 0.25f; });
    engine::Spline curve, endCurve;
    builder.CuntRoadInform(road, curve);
    builder.BuildEndRoad(endCurve);
    std::vector<engine::SplineSample> samples, endSamples;
    builder.RoadSampPoint(curve, endCurve, samples, endSamples);
    float p = 0.0f;
    const auto before = bench::AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumo::BlendSamples(samples, p));
        p += 0.0000667f;
        if (p > 1.0f) p -= 1.0f;
    }
    state.counters["allocs_per_op"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RoadGetSamplePoint);

}  // namespace
