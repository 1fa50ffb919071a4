/*
 * Turns lists of timed events into the JSON form of a chart, and fits a road's shapes to the
 * music. Events pass through ChartEventJson and ChartTrackJson into ChartDocument, which checks
 * none of them. StraightenRoad works on the event list itself: RoadTrouble lays the road out and
 * measures it, one shape is flattened, and the road is measured again. AddSceneryStretch grows a
 * scenery list, with the time and the special flag kept by the caller between calls.
 */
#include "chart/chart_writer.h"

#include <cmath>
#include <stdexcept>

#include "chart/chart_loader.h"
#include "engine/spline/spline.h"
#include "shared/name_tables.h"
#include "track/road_builder.h"

namespace lumo {

// Rounds to the nearest millisecond: 1.23456 s becomes 1234.56, then 1235, then 1.235.
double ChartMs(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

nlohmann::ordered_json ChartEventJson(const ChartEvent& e, const std::string& key) {
    nlohmann::ordered_json j;
    j["keyName"] = key;
    j["logoId"] = e.label;
    j["tag"] = e.tag;
    j["longPress"] = e.held;
    j["startTime"] = ChartMs(e.start);
    j["endTime"] = ChartMs(e.end);
    return j;
}

nlohmann::ordered_json ChartTrackJson(std::string_view title, const std::vector<ChartEvent>& events,
                                      const char* prefix) {
    nlohmann::ordered_json data = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < events.size(); ++i) data.push_back(ChartEventJson(events[i], prefix + std::to_string(i)));
    nlohmann::ordered_json t;
    t["title"] = std::string(title);
    t["data"] = std::move(data);
    return t;
}

nlohmann::ordered_json ChartDocument(const std::vector<ChartEvent>& road, const std::vector<ChartEvent>& tempo,
                                     const std::vector<ChartEvent>& scenery, const std::vector<ChartEvent>& action,
                                     const std::vector<ChartEvent>& switches) {
    nlohmann::ordered_json root;
    root["PointData"] = nlohmann::ordered_json::array({
        ChartTrackJson(MusicPointTag::Road, road, "road"),
        ChartTrackJson(MusicPointTag::Tempo, tempo, "beat"),
        ChartTrackJson(MusicPointTag::Sence, scenery, "scene"),
        ChartTrackJson(MusicPointTag::Action, action, "act"),
        ChartTrackJson(MusicPointTag::Else, switches, "else"),
    });
    return root;
}

void AddSceneryStretch(std::vector<ChartEvent>& scenery, const std::string& tag, double& t, double bar,
                       bool& afterSpecial, const std::string& label) {
    // A repeated kind leaves `t` and `afterSpecial` untouched, so the stretch already there simply
    // goes on.
    if (!scenery.empty() && scenery.back().tag == tag) return;
    // With t = 10 and bar = 2 the transition spans 10 to 12 and the new stretch starts at 12.
    if (afterSpecial && tag != SceneTag::Sence_Ref) {
        scenery.push_back({std::string(SceneTag::Sence_Tra), t, t + bar, true, label});
        t += bar;
    }
    scenery.push_back({tag, t, t, false, label});
    afterSpecial = tag == SceneTag::Sence_Ref;
}

namespace {

struct Trouble {
    std::size_t event;
    bool shortBank;  // else its start drifts from the music
};

// Road events whose first control point parts from the music by more than a unit, or banks too
// short to roll back, measured as the game lays the road out.
std::vector<Trouble> RoadTrouble(const std::vector<ChartEvent>& road) {
    // The events go through the same JSON and loader as a finished chart, so the times measured
    // are the rounded ones. A ChartError from the loader passes through to the caller.
    nlohmann::ordered_json root;
    root["PointData"] = nlohmann::ordered_json::array({ChartTrackJson(MusicPointTag::Road, road, "road")});
    const auto chart = LoadChartText(root.dump(), "road");
    const ChartTracks tracks = SplitTracks(*chart);
    RoadBuilder builder(*chart->road);
    builder.ResolveRolls();
    engine::Spline curve;
    builder.BuildRoadCurve(curve);
    std::vector<Trouble> bad;
    for (std::size_t i = 0; i < tracks.Road->size(); ++i) {
        const MusicPoint& p = (*tracks.Road)[i];
        const RoadEventRecord& r = builder.eventRecords()[i];
        // The road runs 100 units a second: an event at 12.5 s belongs at 1250, so a length of
        // 1251.5 there counts as drift.
        const bool drifts = r.lengthAtStart && std::fabs(*r.lengthAtStart - p.startTime * 100.0f) > 1.0f;
        const bool bank = p.tag == RoadPointTag::Road_Ang90L || p.tag == RoadPointTag::Road_Ang90R;
        const bool shortBank = bank && p.nextDis < 160.0f;
        // An event with both troubles is reported as drift, which sends StraightenRoad to a shape
        // before it.
        if (drifts || shortBank) bad.push_back({i, shortBank && !drifts});
    }
    return bad;
}

bool IsShape(const std::string& tag) { return tag != RoadPointTag::Road_Reset; }

}  // namespace

void StraightenRoad(std::vector<ChartEvent>& road, std::string_view who) {
    const std::string prefix = std::string(who) + ": ";
    // Each pass straightens one shape, so there are at most as many passes as events.
    for (std::size_t guard = 0; guard <= road.size(); ++guard) {
        const std::vector<Trouble> bad = RoadTrouble(road);
        if (bad.empty()) return;
        // Only the earliest trouble is handled, since flattening a shape changes the layout after
        // it and the later findings no longer hold.
        std::size_t j = bad.front().event;
        // A short bank is itself the shape to flatten; drift comes from what lies before the
        // event. If event 5 drifts and 3 and 4 are already plain, j stops at 3 and the step below
        // picks 2.
        if (!bad.front().shortBank) {
            while (j > 0 && !IsShape(road[j - 1].tag)) --j;
            if (j == 0) throw std::runtime_error(prefix + "the road drifts from the music with no shape left to straighten");
            --j;
        }
        // Once reset, the event no longer counts as a shape, so each pass leaves one fewer and the
        // loop must end.
        road[j].tag = std::string(RoadPointTag::Road_Reset);
        road[j].held = false;
        road[j].end = road[j].start;
    }
    throw std::runtime_error(prefix + "the road could not be kept in step with the music");
}

}  // namespace lumo
