// A chart text through what `lumo inspect` does with it: the one load (parse, checks against the
// limits, track split, road layout) and both reports. A refused chart is a ChartError; anything
// else that escapes is a fault.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "app/chart_report.h"
#include "chart/chart_loader.h"
#include "engine/random/random.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumo;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The road's rolls draw from the game's random source; a fixed seed makes every input replay alike.
    engine::Random::Seed(1);
    try {
        const auto chart = LoadChartText(text, "fuzz.json");
        const app::InspectReport report = app::InspectChart(*chart);
        std::ostringstream out;
        app::PrintInspectText(report, out);
        app::WriteInspectJson(report, out);
    } catch (const ChartError&) {
    }
    return 0;
}
