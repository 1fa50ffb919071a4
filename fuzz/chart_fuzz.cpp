// A chart text through what `lumo inspect` does with it: the parse, the track split, the road
// layout (distances, control points, surface pieces, end road, samples) and both reports.
// A refused chart is a ChartError; anything else that escapes is a fault.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "app/chart_report.h"
#include "engine/random/random.h"

namespace {

using namespace lumo;

// Two faults of the road layout are known and being fixed: a break far past the last road
// event's start makes hundreds of millions of surface-piece cuts, and road events out of order
// double the road each time. Charts that reach them are left out here unless LUMO_FUZZ_CHART_ALL
// is set, so a short run looks for new faults instead of stopping on those.
bool ReachesKnownFaults(MusicJson& chart) {
    const MusicPointList& road = *SplitTracks(chart).Road;
    for (std::size_t i = 1; i < road.size(); ++i)
        if (road[i].startTime < road[i - 1].startTime) return true;

    // The cut count as the road builder works it out: four per run length of each piece.
    const double run = road.back().startTime;
    auto fraction = [run](double time) { return run > 0.0 ? time / run : 0.0; };
    double cuts = 0.0, from = 0.0;
    for (const MusicPoint& p : road) {
        if (p.tag != RoadPointTag::Road_Break) continue;
        cuts += std::max(0.0, fraction(p.startTime) - from) * 4.0;
        from = fraction(p.endTime);
    }
    cuts += std::max(0.0, 1.0 - from) * 4.0;
    return !(cuts < 10000.0);
}

const bool kAllCharts = [] {
    const char* all = std::getenv("LUMO_FUZZ_CHART_ALL");
    return all && *all && std::string_view(all) != "0";
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The road's rolls draw from the game's random source; a fixed seed makes every input replay alike.
    engine::Random::Seed(1);
    MusicJson chart;
    try {
        chart = ParseMusicJson(text, "fuzz.json");
    } catch (const ChartError&) {
        return 0;
    }
    if (!kAllCharts && ReachesKnownFaults(chart)) return 0;
    try {
        const app::InspectReport report = app::InspectChart(chart, "fuzz.json");
        std::ostringstream out;
        app::PrintInspectText(report, out);
        out << app::InspectJson(report).dump();
    } catch (const ChartError&) {
    }
    return 0;
}
