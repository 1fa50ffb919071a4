/*
 * Checks how chart text becomes a MusicJson and how SplitTracks hands out its lists by title. The
 * first tests fix the values read and the refusals, inline and from files, each refusal being a
 * ChartError whose message starts with the source's name. The later ones feed one text to both
 * ParseMusicJson and the document reader in the test namespace, flatten each result to a string
 * with Outcome, and demand equal strings. That comparison covers hand-written cases about order
 * and repeated keys, and then charts mutated from valid.json with a fixed seed.
 */
#include "shared/music_json.h"

#include <filesystem>
#include <random>
#include <fstream>
#include <string>
#include <vector>
#include <functional>

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dom_chart_reader.h"
#include "test_support.h"

namespace lumo {
namespace {

const std::filesystem::path kCharts = std::filesystem::path(LUMO_FIXTURES) / "charts";

// A one-track chart around the given road events.
std::string RoadChart(const std::string& events) {
    // The events are pasted in as raw text, so the caller supplies the commas between them, and
    // malformed or out-of-range values reach the parser untouched. The track is always
    // PointData[0] and its first event is event 0, which is what the expected messages count on.
    return R"({"PointData": [{"title": "Road", "data": [)" + events + "]}]}";
}

TEST(MusicJson, ReadsFieldsAndDefaults) {
    MusicJson chart = LoadMusicJsonFile(kCharts / "valid.json");
    // The sizes are asserted rather than expected because the lines below index into the lists; a
    // shorter fixture must stop the test here instead of reading past the end.
    ASSERT_EQ(chart.PointData.size(), 5u);
    const MusicPointList& road = *chart.PointData[0].data;
    ASSERT_EQ(road.size(), 5u);

    const MusicPoint& first = road[0];
    EXPECT_EQ(first.keyName, "r0");
    EXPECT_EQ(first.logoId, "a");
    EXPECT_EQ(first.tag, "Road_Reset");
    EXPECT_FLOAT_EQ(first.previousDis, -1.0f);
    EXPECT_FLOAT_EQ(first.nextDis, -1.0f);

    // A file value for a computed field is still read; the readers overwrite it later.
    EXPECT_FLOAT_EQ(road[1].previousDis, 12.5f);
    EXPECT_EQ(road[1].logoId, "");
    EXPECT_FALSE(road[1].longPress);
    EXPECT_TRUE(road[2].longPress);
    EXPECT_FLOAT_EQ(road[2].startTime, 4.0f);
    EXPECT_FLOAT_EQ(road[2].endTime, 5.5f);
    EXPECT_EQ(road[3].tag, "Road_TurnL");  // the unknown "color" key is ignored

    const MusicPoint& tile = (*chart.PointData[1].data)[0];
    EXPECT_EQ(tile.roadNum, 3);
    EXPECT_EQ(tile.score, 999);
    EXPECT_FALSE(tile.longTempo_n);
}

TEST(MusicJson, SplitTracksByExactTitleSharingTheLists) {
    MusicJson chart = ParseMusicJson(R"({"PointData": [
        {"title": "Road", "data": [{"tag": "Road_Reset", "startTime": 1}]},
        {"title": "road", "data": [{"tag": "Road_Reset", "startTime": 2}]},
        {"title": "Tempo", "data": [{"tag": "Tempo_n", "startTime": 3}]},
        {"title": "Road", "data": [{"tag": "Road_Wave", "startTime": 4}, {"tag": "Road_Reset", "startTime": 5}]}
    ]})",
                                     "split.json");
    // The EXPECT_EQ checks on tracks.Road and tracks.Tempo compare pointers, not contents. They
    // hold only if SplitTracks passes on the chart's own list, so a copy with equal events would
    // fail.
    ChartTracks tracks = SplitTracks(chart);

    // The later "Road" replaces the earlier one; lower-case "road" is not a road track.
    EXPECT_EQ(tracks.Road, chart.PointData[3].data);
    ASSERT_EQ(tracks.Road->size(), 2u);
    EXPECT_EQ(tracks.Tempo, chart.PointData[2].data);

    // Missing tracks read as empty lists rather than absent ones.
    for (const auto& list : {tracks.Sence, tracks.Action, tracks.Else}) {
        // Asserted before the dereference on the following line. Code that walks a track can rely
        // on a list being there even when the chart has no such title.
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->empty());
    }

    // Writes through a split list are seen by every holder of the chart.
    (*tracks.Road)[0].nextDis = 42.0f;
    // A second split has to return the same list with the edit still in it, so splitting again
    // neither resets nor duplicates the events.
    EXPECT_FLOAT_EQ((*chart.PointData[3].data)[0].nextDis, 42.0f);
    EXPECT_FLOAT_EQ((*SplitTracks(chart).Road)[0].nextDis, 42.0f);
}

TEST(MusicJson, EndBeforeStartIsKept) {
    // Times are refused for being negative or beyond a day, but the order of the two is not
    // checked: start 5 with end 4 is accepted and the 4 is neither raised to 5 nor swapped.
    MusicJson chart = ParseMusicJson(RoadChart(R"({"tag": "Road_Break", "startTime": 5, "endTime": 4})"), "x.json");
    EXPECT_FLOAT_EQ((*chart.PointData[0].data)[0].endTime, 4.0f);
}

// One chart that must be refused. The name only labels a failure, and each entry of mentions must
// occur somewhere in the message, in no particular order.
struct Refusal {
    const char* name;
    std::string text;
    std::vector<std::string> mentions;
};

// Numbers fail at different stages. 1e400 is too large for a double, so reading the JSON itself
// fails; 1e39 fits a double but not a float (about 3.4e38), so the field check refuses it;
// 10000000000 is past the 32-bit limit of 2147483647; and 86401 is one second more than the 86400
// in a day.
TEST(MusicJson, RefusesUnusableCharts) {
    // A valid event to put in front of a bad one. The bad one must then be reported as event 1,
    // which shows that events are counted from 0 and that the good one was passed over.
    const std::string ok = R"({"tag": "Road_Reset", "startTime": 0, "endTime": 0})";
    // The two kinds of byte position count differently. The cut-off text is 15 bytes long and its
    // error is at byte 16, counted from 1 and just past the end. The UTF-8 positions count from 0:
    // in the first bad string 24 bytes come before the C3, which needs a continuation byte that 28
    // is not, and in the second 7 bytes come before the ED A0 80 that encodes a surrogate.
    const std::vector<Refusal> cases = {
        {"not json", R"({"PointData": [)", {"not JSON", "byte 16", "line 1"}},
        {"empty text", "", {"not JSON", "byte"}},
        {"bad utf8", "{\"PointData\": [], \"x\": \"\xC3\x28\"}", {"not valid UTF-8", "byte 24"}},
        {"utf8 surrogate", "{\"x\": \"\xED\xA0\x80\"}", {"not valid UTF-8", "byte 7"}},
        {"root array", "[]", {"root must be an object", "array"}},
        {"no PointData", "{}", {"field \"PointData\"", "missing"}},
        {"PointData object", R"({"PointData": {}})", {"field \"PointData\"", "expected an array"}},
        {"track not object", R"({"PointData": [1]})", {"PointData[0]", "a track must be an object"}},
        {"no title", R"({"PointData": [{"data": []}]})", {"PointData[0]", "field \"title\"", "missing"}},
        {"title number", R"({"PointData": [{"title": 3, "data": []}]})", {"field \"title\"", "expected a string"}},
        {"data null", R"({"PointData": [{"title": "Road", "data": null}]})",
         {"track \"Road\" (PointData[0])", "field \"data\"", "null"}},
        {"data missing", R"({"PointData": [{"title": "Sence"}]})", {"track \"Sence\"", "field \"data\"", "missing"}},
        {"data string", R"({"PointData": [{"title": "Road", "data": "x"}]})", {"field \"data\"", "expected an array"}},
        {"event not object", RoadChart(ok + ", 7"), {"track \"Road\"", "event 1", "must be an object"}},
        {"string time", RoadChart(ok + R"(, {"startTime": "2.5"})"),
         {"track \"Road\"", "event 1", "field \"startTime\"", "expected a number", "string"}},
        {"bool as number", RoadChart(R"({"longPress": 1})"), {"event 0", "field \"longPress\"", "expected a boolean"}},
        {"tag as number", RoadChart(R"({"tag": 5})"), {"field \"tag\"", "expected a string"}},
        {"fractional lane", RoadChart(R"({"roadNum": 1.5})"), {"field \"roadNum\"", "expected an integer"}},
        {"huge score", RoadChart(R"({"score": 10000000000})"), {"field \"score\"", "32-bit range"}},
        {"float overflow", RoadChart(R"({"nextDis": 1e39})"), {"field \"nextDis\"", "finite"}},
        {"double overflow", RoadChart(R"({"startTime": 1e400})"), {"not readable as JSON", "1e400"}},
        {"negative time", RoadChart(R"({"endTime": -0.5})"), {"field \"endTime\"", "negative time -0.5"}},
        {"beyond a day", RoadChart(R"({"startTime": 86401})"), {"field \"startTime\"", "beyond 24 hours"}},
        {"deep nesting", std::string(100000, '['), {"nesting deeper than 64"}},
        {"no road track", R"({"PointData": [{"title": "Tempo", "data": [{"startTime": 1}]}]})",
         {"chart has no road events"}},
        {"later road empty", R"({"PointData": [{"title": "Road", "data": [{}]}, {"title": "Road", "data": []}]})",
         {"chart has no road events"}},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The result is dropped because returning at all is the failure. An exception of
            // another type is not caught below and fails the test as well, so the refusal has to
            // be a ChartError.
            ParseMusicJson(c.text, "inline.json");
            ADD_FAILURE() << "accepted";
        } catch (const ChartError& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with("inline.json: ")) << message;
            for (const std::string& m : c.mentions) EXPECT_NE(message.find(m), std::string::npos) << message;
        }
    }
}

TEST(MusicJson, RefusesFilesItCannotUse) {
    // The process id keeps test processes running at the same time from sharing, and deleting,
    // each other's directory. The directory itself also serves as one of the cases.
    const auto dir = std::filesystem::temp_directory_path() / ("lumo_chart_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto big = dir / "big.json";
    { std::ofstream(big) << "{"; }
    // One byte over the limit. The stream above lives in its own statement, so the file exists and
    // is closed before its size is changed.
    std::filesystem::resize_file(big, kMaxChartBytes + 1);  // sparse: refused without being read

    const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {kCharts / "missing.json", "cannot open"},
        {dir, "is a directory"},
        {big, "over the 64 MB limit"},
        {kCharts / "truncated.json", "not JSON"},
        {kCharts / "invalid_utf8.json", "not valid UTF-8 (at byte 58)"},
        {kCharts / "string_time.json", "track \"Road\" (PointData[0]), event 1, field \"startTime\""},
    };
    for (const auto& [path, mention] : cases) {
        SCOPED_TRACE(path.string());
        try {
            LoadMusicJsonFile(path);
            ADD_FAILURE() << "accepted";
        } catch (const ChartError& e) {
            const std::string message = e.what();
            // The prefix is the path exactly as it was passed in, so the reader must not shorten
            // it or make it absolute before reporting.
            EXPECT_TRUE(message.starts_with(path.string() + ": ")) << message;
            EXPECT_NE(message.find(mention), std::string::npos) << message;
        }
    }
    std::filesystem::remove_all(dir);
}

// What a reading gave: the chart's tracks and events, or the message of its refusal.
std::string Outcome(const std::function<MusicJson()>& read) {
    // Only a ChartError counts as an outcome. Anything else thrown by a reader leaves this
    // function and fails the test, instead of being compared as if it were a refusal.
    try {
        const MusicJson chart = read();
        std::string out = "accepted";
        // Tracks and events are written in file order with all eleven fields, so one string
        // comparison covers the whole chart. For a floating-point field fmt writes the shortest
        // digits that read back to the same value, so even the smallest difference between two
        // readings shows up in the text.
        for (const MusicPointArray& t : chart.PointData) {
            out += "\n" + t.title + ":";
            for (const MusicPoint& p : *t.data)
                out += fmt::format(" [{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}]", p.keyName, p.logoId, p.tag, p.longPress,
                                   p.startTime, p.endTime, p.previousDis, p.nextDis, p.roadNum, p.longTempo_n, p.score);
        }
        return out;
    } catch (const ChartError& e) {
        return std::string("refused: ") + e.what();
    }
}

// Both readers get the same source name, because it is part of a refusal's message and would
// otherwise make equal refusals differ. The document reader's outcome is the expected one.
void ExpectSameAsTheDocumentReader(const std::string& text) {
    const std::string expected = Outcome([&] { return test::DomParseMusicJson(text, "c.json"); });
    const std::string got = Outcome([&] { return ParseMusicJson(text, "c.json"); });
    EXPECT_EQ(got, expected) << "chart: " << text.substr(0, 400);
}

// The one-pass reader refuses and accepts what reading the whole document first did, with the same
// message: which problem comes first, the last of two equal keys, a title after its events.
TEST(MusicJson, ReadsAsTheWholeDocumentReaderDid) {
    const std::string ev = R"({"tag": "Road_Reset", "startTime": 1})";
    // Many of these put the decisive part after the problem. An event may be wrong before its
    // track's title, which the message names, has been read; a wrong "startTime": "x" is made void
    // by a later "startTime": 2; and broken syntax at the end outranks a bad field earlier on. A
    // one-pass reader therefore cannot throw at the first bad field it meets but has to hold the
    // refusal back until the text after it is known.
    const std::vector<std::string> texts = {
        R"({"PointData": [{"data": [)" + ev + R"(], "title": "Road"}]})",
        R"({"PointData": [{"data": [{"startTime": "x"}], "title": "Road"}]})",
        R"({"PointData": [{"data": [{"startTime": "x"}]}]})",
        R"({"PointData": [{"data": [{"startTime": "x"}], "title": 4}]})",
        R"({"PointData": [{"title": "Road", "data": [{"startTime": "x", "startTime": 2}]}]})",
        R"({"PointData": [{"title": "Road", "data": [{"startTime": 2, "startTime": [1, {"b": 2, "a": 1}]}]}]})",
        R"({"PointData": [{"title": "Road", "data": [{"x": [[[{}]]], "tag": null, "score": 1e3}]}]})",
        R"({"PointData": [{"title": "Road", "data": {"b": [1, 2, 3], "a": "long enough to be cut off here"}}]})",
        R"({"PointData": [{"title": "Road", "data": [7]}], "PointData": [{"title": "Road", "data": [)" + ev + "]}]}",
        R"({"PointData": [{"title": "Road", "data": [)" + ev + R"(]}], "PointData": 3})",
        R"({"PointData": [{"title": "Road", "data": [7], "data": [)" + ev + "]}]}",
        R"({"PointData": [{"title": "Road", "data": [)" + ev + R"(], "data": null}]})",
        R"({"PointData": [{"title": "Road", "title": "Tempo", "data": [)" + ev + "]}]}",
        R"({"PointData": [{"title": "Road", "data": [{"startTime": "x"}]}, 5, {"title": 1}]})",
        R"({"PointData": [5, {"title": "Road", "data": [{"startTime": "x"}]}]})",
        R"({"PointData": [{"title": "Road", "data": [{"startTime": "x"}]}], "y": [)",
        R"({"PointData": [{"title": "Road", "data": [)" + ev + R"(]}]} trailing)",
        R"([1, 2, {"PointData": []}])",
        R"("just text")",
        R"({"PointData": [{"title": "Road", "data": [)" + ev + R"(, {"startTime": 1e400}]}]})",
        R"({"PointData": [{"title": "Road", "data": [)" + ev + R"(, {"roadNum": -2147483648, "score": 2147483648}]}]})",
        R"({"PointData": [{"title": "Road", "data": [)" + ev + R"(, {"roadNum": 3.0, "score": -0.0}]}]})",
        R"({"Other": [[[[[[[[[[]]]]]]]]]], "PointData": [{"title": "Road", "data": [)" + ev + "]}]}",
        "{\"PointData\": [{\"title\": \"Road\", \"data\": [{\"tag\": \"R\\u00e9\\n\"}]}]}",
    };
    for (const std::string& text : texts) ExpectSameAsTheDocumentReader(text);

    // Deep but within the bound, and one level past it, inside values the chart does not use.
    for (int levels : {kMaxChartNesting - 2, kMaxChartNesting - 1, kMaxChartNesting}) {
        SCOPED_TRACE(levels);
        // The brackets balance, so the text stays well-formed JSON and depth is the only thing
        // that can get it refused. The tag placed after the deep value shows whether reading picks
        // up correctly once that value has been skipped.
        const std::string deep = std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
        ExpectSameAsTheDocumentReader(R"({"PointData": [{"title": "Road", "data": [{"x": )" + deep + R"(, "tag": "Road_Reset"}]}]})");
    }
}

// Charts changed at random, by their values and by their bytes, read both ways.
TEST(MusicJson, MutatedChartsReadAsTheWholeDocumentReaderDid) {
    std::ifstream in(kCharts / "valid.json");
    const nlohmann::ordered_json base = nlohmann::ordered_json::parse(in);
    // A fixed seed makes every run draw the same sequence, so the round number printed with a
    // failure is enough to reach the same chart again.
    std::mt19937 rng(20261225);
    // Gives an index from 0 to n - 1. n must not be 0, since n - 1 would wrap round to the largest
    // size; that is why empty nodes are skipped and an emptied text ends its loop.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const std::vector<nlohmann::ordered_json> values = {
        nullptr, true, false, 0, -1, 3, 2147483648LL, 1.5, -0.5, 1e39, 86401, "", "Road_Reset", "x",
        nlohmann::ordered_json::array(), nlohmann::ordered_json::array({1, "a"}), nlohmann::ordered_json::object(),
        nlohmann::ordered_json{{"tag", "Road_Reset"}, {"startTime", 2}}};
    for (int round = 0; round < 1500; ++round) {
        nlohmann::ordered_json chart = base;
        for (int change = 0, n = 1 + static_cast<int>(pick(3)); change < n; ++change) {
            // A random value somewhere in the chart is replaced, removed or given a twin.
            std::vector<nlohmann::ordered_json*> nodes{&chart};
            // The list grows while it is walked, so the loop uses an index and rereads the size;
            // an iterator would be invalidated by push_back. It is gathered anew for each change
            // because the previous change may have moved or removed the values these pointers lead
            // to.
            for (std::size_t k = 0; k < nodes.size(); ++k)
                for (auto& child : *nodes[k])
                    if (child.is_structured()) nodes.push_back(&child);
            nlohmann::ordered_json& node = *nodes[pick(nodes.size())];
            if (node.empty()) continue;
            const std::size_t at = pick(node.size());
            // For an object, 1 and 2 both replace the value, since a repeated key cannot be held
            // here: one removal to two replacements. An array has a separate case for each number.
            const int what = static_cast<int>(pick(3));
            if (node.is_object()) {
                auto it = std::next(node.begin(), static_cast<std::ptrdiff_t>(at));
                if (what == 0) node.erase(it);
                else it.value() = values[pick(values.size())];
            } else if (what == 0) {
                node.erase(at);
            } else if (what == 1) {
                node[at] = values[pick(values.size())];
            } else {
                // The copy goes in just before its original, so doubling event 2 gives equal
                // events 2 and 3 and moves the later ones up by one.
                node.insert(node.begin() + static_cast<std::ptrdiff_t>(at), node[at]);
            }
        }
        // Sorting puts "data" before "title" in each track object, so the even rounds regularly
        // make the reader meet events before it knows the track's name.
        std::string text = round % 2 ? chart.dump() : nlohmann::json(chart).dump();  // keys as written, or sorted
        if (round % 5 == 0 && !text.empty()) {
            // A few bytes changed, cut or repeated.
            const std::string alphabet = "{}[]\",:0123456789.-eEtrufalsn \\x";
            for (int k = 0, n = 1 + static_cast<int>(pick(3)); k < n; ++k) {
                const std::size_t at = pick(text.size());
                switch (pick(3)) {
                    case 0: text[at] = alphabet[pick(alphabet.size())]; break;
                    // Cuts 0 to 7 bytes, or fewer at the end of the text. The default case repeats
                    // up to 19 bytes in place, which can produce the equal keys that the changes
                    // to the document cannot.
                    case 1: text.erase(at, pick(8)); break;
                    default: text.insert(at, text.substr(at, pick(20))); break;
                }
                if (text.empty()) break;
            }
        }
        SCOPED_TRACE(round);
        ExpectSameAsTheDocumentReader(text);
        // Stops at the first chart the two readers disagree on, so one fault does not print
        // hundreds of differences.
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace lumo
