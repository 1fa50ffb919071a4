/*
 * Checks the chart report in two ways: through the command line, where exit code, output and error
 * text count, and through `InspectChart` directly, where the list of problem messages is compared.
 * The charts come from fixture files or from JSON text inside a test. A chart with problems is
 * still accepted and exits with 0, while a chart that cannot be loaded, or a bad command line,
 * gives 2. Many messages are compared word for word, so rewording one means changing it here too.
 */
#include "app/chart_report.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "chart/chart_loader.h"
#include "test_support.h"

namespace lumo::app {
namespace {

using ::testing::HasSubstr;

const std::string kCharts = std::string(LUMO_FIXTURES) + "/charts/";

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Calls `Main` in this process with string streams in place of the standard ones. `argv` points
// into the strings of `args`, so the program name has to be inserted before the pointers are
// taken; a later insertion could move the strings.
Outcome RunLumo(std::vector<std::string> args) {
    args.insert(args.begin(), "lumo");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int code = Main(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

TEST(Inspect, JsonReportOfAValidChart) {
    const Outcome run = RunLumo({"inspect", kCharts + "valid.json", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    std::vector<std::string> keys;
    for (const auto& [key, value] : report.items()) keys.push_back(key);
    // The key set is exact: an added key fails the test just as a missing one does.
    EXPECT_THAT(keys, ::testing::UnorderedElementsAre("tracks", "musicDurationTime", "road", "problems"));
    EXPECT_EQ(report["musicDurationTime"], 12.25);
    EXPECT_EQ(report["problems"], nlohmann::json::array());
    // Arrays compare in order, so this also fixes the order in which the tracks are listed.
    EXPECT_EQ(report["tracks"], nlohmann::json::parse(R"([
        {"title": "Road", "events": 5}, {"title": "Tempo", "events": 4}, {"title": "Sence", "events": 3},
        {"title": "Action", "events": 2}, {"title": "Else", "events": 2}])"));

    const auto& road = report["road"];
    ASSERT_EQ(road["events"].size(), 5u);
    // The music covers 100 units of road per second, so a jump at 2.5 s starts at length 250.
    EXPECT_EQ(road["events"][1], nlohmann::json::parse(R"({"tag": "Road_Jump", "startTime": 2.5, "endTime": 2.5,
        "longPress": false, "previousDis": 250, "nextDis": 150, "lengthAtStart": 250, "lengthAfter": 250,
        "targetLength": 250, "roadOffset": 0})"));
    EXPECT_NEAR(road["events"][3]["lengthAtStart"].get<double>(), 700.0, 1.0) << "the turn after the loop";
    EXPECT_EQ(road["controlPoints"].size(), 10u);
    EXPECT_EQ(road["controlPoints"][1]["Pos"], nlohmann::json::parse("[0, 0, 250]"));
    EXPECT_EQ(road["heading"], "-X");
    EXPECT_EQ(road["percentPoints"].front(), nlohmann::json::parse(R"([0, "start"])"));
    EXPECT_EQ(road["percentPoints"].back(), nlohmann::json::parse(R"([1, "end"])"));
    EXPECT_EQ(road["surfacePieces"].size(), 5u);
    EXPECT_EQ(road["samples"], 613);
    EXPECT_EQ(road["endRoadSamples"], 501);
    // A jump whose start and end coincide is still listed.
    EXPECT_EQ(road["jumps"], nlohmann::json::parse(R"([{"startTime": 2.5, "endTime": 2.5}])"));
    EXPECT_EQ(road["breaks"], nlohmann::json::array());

    const Outcome text = RunLumo({"inspect", kCharts + "valid.json"});
    EXPECT_EQ(text.code, 0);
    EXPECT_THAT(text.out, HasSubstr("music duration: 12.25 s"));
    EXPECT_THAT(text.out, HasSubstr("problems: none"));
}

// A tile the runner cannot reach is a problem of an accepted chart, in the text and the JSON alike.
TEST(Inspect, NamesTilesOutOfTheRunnersReach) {
    // Both gaps are too short for the steering they need. The first leaves 1.5 - 1.34 = 0.16 s
    // where 0.32 s is needed, the second 5.6 - 5.5 = 0.1 s where 0.18 s is needed.
    const std::vector<std::string> expected = {
        "track \"Tempo\": tile 1 (\"Tempo_n\" at 1.5 s) cannot be reached from tile 0 (the runner is free of it at "
        "1.34 s): the game may put it anywhere across the road (it stands on the ramp of the jump at 2.5 s), 0.32 s of "
        "steering away, and 0.16 s are left",
        "track \"Tempo\": tile 3 (\"Tempo_f\" at 5.6 s) cannot be reached from tile 2 (the runner is free of it at "
        "5.5 s): the game may put it one lane over, 0.18 s of steering away, and 0.1 s are left"};
    const Outcome json = RunLumo({"inspect", kCharts + "out_of_reach.json", "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    // The whole list has to match, so no further problem may appear and the order counts.
    EXPECT_EQ(nlohmann::json::parse(json.out)["problems"], nlohmann::json(expected));
    const Outcome text = RunLumo({"inspect", kCharts + "out_of_reach.json"});
    ASSERT_EQ(text.code, 0) << text.err;
    for (const std::string& p : expected) EXPECT_THAT(text.out, HasSubstr("  - " + p + "\n"));
}

// The matcher takes the messages in any order but allows no others. Drift is road length minus
// music position: 300 - 800 = -500 units, which is -5 s at 100 units per second, and 1950 - 2000 =
// -50 units, or -0.5 s. Titles are case-sensitive, so `road` is not read as `Road`.
TEST(Inspect, ReportsProblemsOfAnAcceptedChart) {
    const InspectReport report = InspectChart(kCharts + "problems.json");
    EXPECT_FLOAT_EQ(report.musicDurationTime, 20.0f);  // from the later "Road" track
    EXPECT_THAT(report.problems,
                ::testing::UnorderedElementsAre(
                    "no \"Else\" track; it is read as empty",
                    "track \"Road\" appears 2 times; only the last (PointData[5]) is used",
                    "track \"Road\": 1 event ends before it starts (first: event 2, startTime 8, endTime 7.5)",
                    "track \"Road\": tag \"Road_Turn\" builds no road segment (1 event)",
                    "track \"Tempo\": 1 event starts before the one ahead of it (first: event 2 at 3.25 s, after 3.5 s)",
                    "track \"Tempo\": 1 event ends before it starts (first: event 4, startTime 6, endTime 5)",
                    "track \"Tempo\": unknown tag \"Tempo_x\" on 2 events",
                    "road event 2 (\"Road_Break\" at 8 s): its first control point is 300 units along the road "
                    "where the music is at 800: the road and the music drift apart by -500 units (-5 s)",
                    "road event 3 (\"Road_Reset\" at 20 s): its first control point is 1950 units along the road "
                    "where the music is at 2000: the road and the music drift apart by -50 units (-0.5 s)",
                    "track \"road\" (PointData[1]) is not one of Sence, Tempo, Road, Action, Else and is ignored"));
}

// The starts are 5, 3 and 2, so the second and third events each start before the one ahead. Two
// events end early, 4 before 5 and 2 before 3; the last starts and ends at 2 and does not count. A
// count of two brings the plural wording, where the test before has the singular.
TEST(Inspect, CountsOfProblemEventsReadAsEnglish) {
    const std::string text = R"({"PointData": [
        {"title": "Road", "data": [
            {"tag": "Road_Reset", "startTime": 0, "endTime": 0},
            {"tag": "Road_Reset", "startTime": 10, "endTime": 10}]},
        {"title": "Tempo", "data": [
            {"tag": "Tempo_tr", "startTime": 5, "endTime": 4},
            {"tag": "Tempo_tr", "startTime": 3, "endTime": 2},
            {"tag": "Tempo_n", "startTime": 2, "endTime": 2}]}]})";
    const InspectReport report = InspectChart(*LoadChartText(text, "two.json"));
    // A superset match, since the chart also lacks three of the five tracks and a missing track is
    // a problem of its own.
    EXPECT_THAT(report.problems, ::testing::IsSupersetOf({
                                     HasSubstr("track \"Tempo\": 2 events start before the ones ahead of them"),
                                     HasSubstr("track \"Tempo\": 2 events end before they start"),
                                 }));
}

TEST(Inspect, ShortBanksAndUnheldGaps) {
    const InspectReport report = InspectChart(kCharts + "road_drift.json");
    // Guards the fixed indexes below, the highest of which is 2. Taking messages by position makes
    // this test depend on the order of the report as well.
    ASSERT_GE(report.problems.size(), 3u);
    EXPECT_EQ(report.problems[0],
              "road event 1 (\"Road_Ang90L\" at 1 s): the bank lasts 1 s, less than 1.6 s, so its points cross");
    EXPECT_THAT(report.problems[2], HasSubstr("road event 3 (\"Road_Reset\" at 5 s)"));
    // The sign is positive here: the road is 50 units ahead of the music, 0.5 s at 100 units per
    // second.
    EXPECT_THAT(report.problems[2], HasSubstr("drift apart by 50 units (0.5 s)"))
        << "a gap that is not held pushes the road on by its length";
}

// The run ends when its clock reaches the last road event's start; anything later is named.
TEST(Inspect, EventsPastTheEndOfTheRun) {
    // The last road event starts at 10 s, which ends the run. Tempo events 0 and 1 start in time
    // but end at 86400 s and 12 s, so they make up the two late ends. Event 2 starts at 11 s and
    // is counted as a late start only, although its end is late too. The "Sence" event ending
    // exactly at 10 s is not late. The empty "Action" and "Else" tracks keep missing-track
    // messages out of the exact list.
    const std::string chart = R"({"PointData": [
        {"title": "Road", "data": [{"tag": "Road_Reset", "startTime": 0}, {"tag": "Road_Reset", "startTime": 10, "endTime": 10}]},
        {"title": "Tempo", "data": [{"tag": "Tempo_n", "startTime": 1, "endTime": 86400},
                                    {"tag": "Tempo_p", "startTime": 9, "endTime": 12},
                                    {"tag": "Tempo_p", "startTime": 11, "endTime": 11}]},
        {"title": "Sence", "data": [{"tag": "Sence_Tra", "startTime": 8, "endTime": 10}]},
        {"title": "Action", "data": []}, {"title": "Else", "data": []}]})";
    const InspectReport report = InspectChart(*LoadChartText(chart, "late.json"));
    EXPECT_THAT(report.problems,
                ::testing::UnorderedElementsAre(
                    "track \"Tempo\": 1 event starts after the run ends at 10 s (first: event 2 at 11 s)",
                    "track \"Tempo\": 2 events end after the run ends at 10 s (first: event 0, endTime 86400 s)"));
}

TEST(Inspect, ExitCodes) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"inspect", kCharts + "string_time.json"}, 2, kCharts + "string_time.json: track \"Road\""},
        {{"inspect", kCharts + "missing.json", "--json"}, 2, "missing.json: cannot open"},
        {{"--content-url", "http://x", "inspect", kCharts + "valid.json"}, 2, "content URL must end in \"/\""},
        {{"inspect"}, 2, "CHART"},
        {{"inspect", kCharts + "minus_z.json", "--json"}, 2,
         "minus_z.json: track \"Road\" (PointData[0]), event 2: 出现-Z方向Road_TurnR2.5"},
        {{"inspect", kCharts + "valid.json", "--log-level", "loud"}, 2, "loud"},
        {{"frobnicate"}, 2, "frobnicate"},
        {{"inspect", kCharts + "valid.json", "--seed", "7", "--data-dir", "/tmp/d"}, 0, ""},
        {{}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome run = RunLumo(c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        // The two streams exclude each other: success prints to `out` alone, a refusal to `err`
        // alone. An empty command line counts as success.
        if (c.code == 0) {
            EXPECT_EQ(run.err, "");
            EXPECT_NE(run.out, "");
        } else {
            EXPECT_THAT(run.err, HasSubstr(c.err));
            EXPECT_EQ(run.out, "");
        }
    }
}

}  // namespace
}  // namespace lumo::app
