#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumo {

// What the tools that make charts write: one event of a track, before it becomes JSON.
struct ChartEvent {
    std::string tag;
    double start = 0.0, end = 0.0;
    bool held = false;
    std::string label;  // goes to logoId
};

// Chart times are kept to the millisecond, so a made chart reads cleanly and has the same bytes
// everywhere.
double ChartMs(double seconds);

nlohmann::ordered_json ChartEventJson(const ChartEvent& e, const std::string& key);
// A track {"title", "data"} whose events are keyed prefix0, prefix1, ...
nlohmann::ordered_json ChartTrackJson(std::string_view title, const std::vector<ChartEvent>& events,
                                      const char* prefix);

// The whole chart document {"PointData": [...]} with its five tracks in the game's order.
nlohmann::ordered_json ChartDocument(const std::vector<ChartEvent>& road, const std::vector<ChartEvent>& tempo,
                                     const std::vector<ChartEvent>& scenery, const std::vector<ChartEvent>& action,
                                     const std::vector<ChartEvent>& switches);

// Starts a scenery stretch of `tag` at `t` unless the last one already has it; after a special
// stretch ("Sence_Ref") the next kind is led in by a bar-long transition, which moves `t` on.
// `afterSpecial` carries whether the last stretch was special.
void AddSceneryStretch(std::vector<ChartEvent>& scenery, const std::string& tag, double& t, double bar,
                       bool& afterSpecial, const std::string& label);

// Turns road shapes back into plain road, nearest before each event whose start drifts from the
// music by more than a unit (or a bank too short to roll back), until the laid-out road keeps
// time with the song. Throws std::runtime_error, prefixed with `who`, when it cannot.
void StraightenRoad(std::vector<ChartEvent>& road, std::string_view who);

}  // namespace lumo
