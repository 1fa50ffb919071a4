/*
 * Feeds charts to LoadChartText, some read from a fixture file and most composed as JSON by the
 * small helpers, and checks the road that comes out or the error that is thrown. Loading parses
 * the text, checks it against limits and lays the road out once; the side of each roll stays open
 * until a RoadBuilder made from that layout draws it for a run. Charts that are refused end in
 * ChartError, a passed deadline in ChartTimeout, and a point the builder cannot place in
 * RoadError. The messages name the track by its position in PointData and the event by its index,
 * both from zero.
 */
#include "chart/chart_loader.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/spline/spline.h"
#include "test_support.h"
#include "track/road_builder.h"

namespace lumo {
namespace {

using Json = nlohmann::json;

// Builds one event. A negative end stands for "ends when it starts", and longPress is written only
// for held events, so the others leave the key out.
Json Ev(const std::string& tag, double start, double end = -1.0, bool held = false) {
    Json e = {{"tag", tag}, {"startTime", start}, {"endTime", end < 0.0 ? start : end}};
    if (held) e["longPress"] = true;
    return e;
}

// A chart of the given tracks, each a title and its events.
std::string Chart(const std::vector<std::pair<std::string, Json>>& tracks) {
    // The order of the tracks given here becomes their PointData index, which the expected
    // messages quote.
    Json points = Json::array();
    for (const auto& [title, events] : tracks) points.push_back({{"title", title}, {"data", events}});
    return Json{{"PointData", points}}.dump();
}

// The plainest road: two resets, the second of which sets how long the run lasts.
Json Road(double seconds) { return Json::array({Ev("Road_Reset", 0), Ev("Road_Reset", seconds)}); }

std::string FileText(const std::string& name) {
    // A file that cannot be opened yields an empty text here; the trouble then shows in the test
    // that loads it.
    std::ifstream in(std::string(LUMO_FIXTURES) + "/charts/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(ChartLoader, ParsesOnceAndLaysTheRoadOutOnce) {
    // The counters run on for the whole process, so the test compares them before and after the
    // load.
    const auto parses = ParseMusicJsonCount();
    const auto builds = RoadBuilder::BuildCount();
    const auto chart = LoadChartText(FileText("valid.json"), "valid.json");
    EXPECT_EQ(ParseMusicJsonCount() - parses, 1u);
    EXPECT_EQ(RoadBuilder::BuildCount() - builds, 1u);
    ASSERT_NE(chart->road, nullptr);
    EXPECT_FLOAT_EQ(chart->road->MusicTime, 12.25f);
    // The distances are written into the chart's own road events, which the runner walks.
    const MusicPointList& road = *SplitTracks(*chart).Road;
    EXPECT_FLOAT_EQ(road[1].previousDis, 250.0f);
    EXPECT_FLOAT_EQ(road[1].nextDis, 150.0f);
    EXPECT_EQ(chart->road->splinePointList.size(), 10u);
    EXPECT_EQ(chart->road->playerJumpRoadPoint.size(), 1u);
}

// The layout leaves each roll's side to the run: drawn then, in track order, it gives the very
// road a build at that moment would, point for point and sample for sample.
TEST(ChartLoader, ARunDrawsTheRollsOfTheLayoutAsABuildWould) {
    const Json road = Json::array({Ev("Road_Reset", 0), Ev("Road_Ang360", 1, 3, true), Ev("Road_Reset", 4),
                                   Ev("Road_Ang360", 5, 6, true), Ev("Road_TurnL", 7), Ev("Road_Reset", 9)});
    const auto chart = LoadChartText(Chart({{"Road", road}}), "rolls.json");
    ASSERT_EQ(chart->road->rolls.size(), 2u);
    // Each roll gets one draw below and one above a half over the two passes. Both passes start
    // from the same chart, so drawing the rolls for one run must leave the stored layout open for
    // the next.
    for (const std::vector<float>& draws : {std::vector<float>{0.25f, 0.75f}, std::vector<float>{0.9f, 0.1f}}) {
        SCOPED_TRACE(draws[0]);
        std::size_t next = 0;
        // The index wraps round, so a draw too many does not throw here; the count checked below
        // catches it.
        auto source = [&] { return draws.at(next++ % draws.size()); };
        RoadBuilder fromLayout(*chart->road, source);
        // The rolls have to be drawn before the curve is built, since the curve depends on their
        // sides.
        fromLayout.ResolveRolls();
        engine::Spline laid;
        fromLayout.BuildRoadCurve(laid);
        EXPECT_EQ(next, 2u) << "one draw per roll";

        // Back to the first draw, so the direct build gets the same numbers in the same order.
        next = 0;
        // The events are copied within this statement because the loaded chart is a temporary. The
        // builder also needs a list it can write to, as it stores distances in the events.
        MusicPointList events = *SplitTracks(*LoadChartText(Chart({{"Road", road}}), "rolls.json")).Road;
        RoadBuilder direct(100.0f, source);
        engine::Spline built;
        direct.CuntRoadInform(events, built);
        // Compared exactly, without a tolerance: a run from the layout must not differ from a
        // direct build even by rounding.
        EXPECT_EQ(fromLayout.splinePointList(), direct.splinePointList());
        EXPECT_EQ(laid.Length(), built.Length());
        for (double p : {0.0, 0.1, 0.33, 0.5, 0.77, 1.0}) {
            const engine::SplineSample a = laid.Evaluate(p), b = built.Evaluate(p);
            EXPECT_EQ(a.position, b.position) << p;
            EXPECT_EQ(a.rotation, b.rotation) << p;
        }
    }
}

// A chart that must be refused: a label for the trace, the chart's text, and the pieces that must
// all occur in the message.
struct Refusal {
    const char* name;
    std::string text;
    std::vector<std::string> mentions;
};

TEST(ChartLoader, RefusesWhatARunCannotAffordNamingTheTrackAndTheEvent) {
    // Events 0 and 1 reach 20 s and the next one starts at 0 again, so event 2 is the first out of
    // order.
    Json backwards = Json::array({Ev("Road_Reset", 0), Ev("Road_Reset", 20)});
    for (int i = 0; i < 16; ++i) backwards.push_back(Ev("Road_Reset", 0));
    // In time order, but each event asks for a road that ends where the music started.
    Json undoing = Json::array({Ev("Road_Reset", 0), Ev("Road_Reset", 20)});
    // The start times never go back, so the order check lets these pass and the length of the road
    // has to stop them.
    for (int i = 0; i < 40; ++i) undoing.push_back(Ev("Road_Reset", 20, 0));
    Json manyRoad = Json::array();
    // The loop includes the limit itself and so makes one event too many, index 20000. At 0.1 s
    // apart they end at 2000 s, well under the three hours allowed, so that only the count is at
    // fault.
    for (std::size_t i = 0; i <= kMaxRoadEvents; ++i) manyRoad.push_back(Ev("Road_Reset", static_cast<double>(i) * 0.1));
    Json scenery = Json::array({Ev("Sence_Pre", 0), Ev("Sence_Ver", 86400)});

    const std::vector<Refusal> cases = {
        {"road back in time", Chart({{"Road", backwards}}),
         {"track \"Road\" (PointData[0]), event 2, field \"startTime\"", "before the road event ahead of it",
          "time order"}},
        {"run of no length", Chart({{"Tempo", Json::array()}, {"Road", Json::array({Ev("Road_Reset", 0), Ev("Road_Wave", 0)})}}),
         {"track \"Road\" (PointData[1]), event 1, field \"startTime\"", "run length is 0 s"}},
        {"run past the limit", Chart({{"Road", Road(kMaxRunSeconds + 1)}}),
         {"track \"Road\" (PointData[0]), event 1", "after 3 hours"}},
        {"road undoing itself", Chart({{"Road", undoing}}), {"track \"Road\" (PointData[0]), event ", "units long"}},
        {"gap far past the run", Chart({{"Road", Json::array({Ev("Road_Reset", 0), Ev("Road_Break", 5, 86400, true), Ev("Road_Reset", 10)})}}),
         {"track \"Road\" (PointData[0]), event 1", "units long"}},
        {"too many road events", Chart({{"Road", manyRoad}}),
         {"track \"Road\" (PointData[0]), event 20000", "more than the 20000"}},
        {"held tile of a day", Chart({{"Road", Road(10)}, {"Tempo", Json::array({Ev("Tempo_n", 1, 86400, true)})}}),
         {"track \"Tempo\" (PointData[1]), event 0, field \"endTime\"", "sub-tiles", "200000 tiles"}},
        {"trails of hours", Chart({{"Road", Road(10)}, {"Tempo", Json::array({Ev("Tempo_tr", 0, 15000, true), Ev("Tempo_tr", 1, 15000, true)})}}),
         {"track \"Tempo\" (PointData[1]), event 1, field \"endTime\"", "held trails past 20000 s"}},
        {"scenery to a day", Chart({{"Road", Road(10)}, {"Sence", scenery}}),
         {"track \"Sence\" (PointData[1]), event 0", "past 100000 objects"}},
    };
    // In the trails case the first trail, 15000 s, is within the 20000 s allowed; the second adds
    // 14999 s and is therefore the event named. The zero-length case puts another track first,
    // which moves Road to PointData[1].
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            LoadChartText(c.text, "hostile.json");
            ADD_FAILURE() << "accepted";
        } catch (const ChartError& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with("hostile.json: ")) << message;
            for (const std::string& m : c.mentions) EXPECT_NE(message.find(m), std::string::npos) << message;
        }
    }
}

TEST(ChartLoader, EventCountsAreBoundedWhileReading) {
    // Empty events are the smallest there are: a few bytes each.
    auto track = [](const std::string& title, std::size_t n) {
        std::string s = "{\"title\": \"" + title + "\", \"data\": [";
        for (std::size_t i = 0; i < n; ++i) s += i ? ",{}" : "{}";
        return s + "]}";
    };
    const std::string road = R"({"title": "Road", "data": [{"tag": "Road_Reset", "startTime": 1}]})";
    // The limit is 200000 events in a track, so the one too many has index 200000.
    const std::string oneTrack = "{\"PointData\": [" + road + "," + track("Tempo", kMaxTrackEvents + 1) + "]}";
    // The inner catch checks the exact message and throws again, so that EXPECT_THROW still sees
    // the type.
    EXPECT_THROW(
        {
            try {
                LoadChartText(oneTrack, "many.json");
            } catch (const ChartError& e) {
                EXPECT_STREQ(e.what(), "many.json: track \"Tempo\" (PointData[1]), event 200000: more than 200000 events in one track");
                throw;
            }
        },
        ChartError);
    std::string all = "{\"PointData\": [" + road;
    // Each of these tracks is just at its own limit. With the one road event, two of them make
    // 400001, so the total passes 500000 inside the third, PointData[3].
    for (int k = 0; k < 3; ++k) all += "," + track("x" + std::to_string(k), kMaxTrackEvents);
    all += "]}";
    try {
        LoadChartText(all, "all.json");
        ADD_FAILURE() << "accepted";
    } catch (const ChartError& e) {
        EXPECT_NE(std::string(e.what()).find("more than 500000 events in the chart"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("PointData[3]"), std::string::npos) << e.what();
    }
}

TEST(ChartLoader, GivesUpAtItsDeadline) {
    // The deadline already lies a second in the past, so the result does not depend on the speed
    // of the machine.
    const ChartLoadOptions late{.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1)};
    EXPECT_THROW(LoadChartText(FileText("valid.json"), "valid.json", late), ChartTimeout);
    // A long text is given up in the middle of reading, not after it.
    std::string big = R"({"PointData": [{"title": "Road", "data": [{"tag": "Road_Reset", "startTime": 1})";
    for (int i = 0; i < 20000; ++i) big += R"(, {"tag": "Road_Reset", "startTime": 1})";
    big += "]}]}";
    try {
        // Calls the parser alone, without the road layout, so the timeout can only come from
        // reading.
        ParseMusicJson(big, "big.json", ChartReadOptions{late.deadline});
        ADD_FAILURE() << "read to the end";
    } catch (const ChartTimeout& e) {
        EXPECT_NE(std::string(e.what()).find("big.json"), std::string::npos) << e.what();
    }
}

TEST(ChartLoader, ARoadPointTheCurveCannotTakeIsNamedByItsEvent) {
    MusicPointList road(2);
    road[0].tag = road[1].tag = "Road_Reset";
    road[1].startTime = road[1].endTime = 1.0f;
    RoadBuilder builder;
    // An infinite offset spoils the very first point, which is why event 0 is the one reported.
    builder.RoadOffset = INFINITY;
    engine::Spline curve;
    try {
        builder.CuntRoadInform(road, curve);
        ADD_FAILURE() << "built";
    } catch (const RoadError& e) {
        EXPECT_EQ(e.eventIndex(), 0u);
        EXPECT_NE(std::string(e.what()).find("not a finite number"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace lumo
