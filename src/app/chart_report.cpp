/*
 * Builds a report on a loaded chart: what its tracks hold, the road they produce, and a list of
 * things that look wrong without being refused. InspectChart splits the chart into tracks, has
 * BuildRoad run the road builder over the laid-out road, checks the tracks against the table in
 * Rules, and tests the tiles against the jumps and breaks of the road just built. The checks
 * append sentences to one shared problems list, so the order of the calls is the order a reader
 * sees. PrintInspectText and WriteInspectJson then render the finished report without changing it.
 */
#include "app/chart_report.h"

#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "engine/spline/spline.h"
#include "shared/name_tables.h"
#include "chart/chart_loader.h"
#include "chart/tile_reach.h"
#include "track/road_builder.h"

namespace lumo::app {

namespace {

// Action track tags; they have no name table of their own.
constexpr std::string_view kActFly = "Act_Fly";
constexpr std::string_view kDanceState = "Dance_State";

// One row of the checks: the tags a track may carry, and a test for events whose endTime matters.
// lasts is a plain function pointer, so its lambdas cannot capture anything.
struct TrackRule {
    std::string_view title;
    std::vector<std::string_view> tags;
    // Whether an event of this track uses its endTime.
    bool (*lasts)(const MusicPoint&);
};

// The rows stand in the same order as the lists array in InspectChart, which pairs them by index;
// moving or adding a row means changing that array too. Road_Turn is absent from the road tags
// because CheckTrack reports it separately.
const std::array<TrackRule, 5>& Rules() {
    static const std::array<TrackRule, 5> rules{{
        {MusicPointTag::Sence,
         {SceneTag::Sence_Pre, SceneTag::Sence_Ver, SceneTag::Sence_Tra, SceneTag::Sence_Ref},
         [](const MusicPoint& p) { return p.tag == SceneTag::Sence_Tra; }},
        {MusicPointTag::Tempo,
         {TempoTag::Tempo_tr, TempoTag::Tempo_sf, TempoTag::Tempo_p, TempoTag::Tempo_n, TempoTag::Tempo_flash,
          TempoTag::Tempo_fff, TempoTag::Tempo_f},
         [](const MusicPoint& p) { return p.longPress || p.tag == TempoTag::Tempo_tr; }},
        {MusicPointTag::Road,
         {RoadPointTag::Road_TurnR, RoadPointTag::Road_TurnL, RoadPointTag::Road_Ring360, RoadPointTag::Road_Reset,
          RoadPointTag::Road_Ang360, RoadPointTag::Road_Ang90R, RoadPointTag::Road_Ang90L, RoadPointTag::Road_Jump,
          RoadPointTag::Road_Wave, RoadPointTag::Road_Break},
         [](const MusicPoint&) { return true; }},
        {MusicPointTag::Action, {kActFly, kDanceState}, [](const MusicPoint& p) { return p.tag == kActFly; }},
        {MusicPointTag::Else, {ElseTag::Else_RoadOff, ElseTag::Else_RoadOn}, [](const MusicPoint&) { return false; }},
    }};
    return rules;
}

// "1 event", "2 events"; `many` where the plural is not `one` + "s" ("event starts", "events start").
std::string Plural(std::size_t n, std::string_view one, std::string_view many = {}) {
    if (n == 1) return fmt::format("1 {}", one);
    return many.empty() ? fmt::format("{} {}s", n, one) : fmt::format("{} {}", n, many);
}

// Goes over the events once, keeping a count and the first index for each kind of problem, then
// adds at most one message per kind (for unknown tags, one per distinct tag). A chart with a
// thousand faulty events thus gives a short list that still points at a place to look.
void CheckTrack(const TrackRule& rule, const MusicPointList& events, float runLength,
                std::vector<std::string>& problems) {
    std::size_t outOfOrder = 0, firstOutOfOrder = 0;
    std::size_t endsEarly = 0, firstEndsEarly = 0;
    std::size_t startsLate = 0, firstStartsLate = 0;
    std::size_t endsLate = 0, firstEndsLate = 0;
    std::map<std::string, std::size_t> unknownTags;
    std::size_t shapeless = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const MusicPoint& p = events[i];
        // The counter steps only when the tests before it hold, and its old value 0 marks the
        // first hit. An event is compared with its direct neighbour alone: starts of 1, 5, 2, 3
        // count one event out of order, the 2, because 3 is not earlier than 2.
        if (i > 0 && p.startTime < events[i - 1].startTime && outOfOrder++ == 0) firstOutOfOrder = i;
        if (rule.lasts(p) && p.endTime < p.startTime && endsEarly++ == 0) firstEndsEarly = i;
        // The run is over when the clock reaches the last road event's start: nothing later is met.
        // An end past the run is named even where the tag has no use for it: it once sized the
        // silence of a chart played without audio.
        if (p.startTime > runLength) {
            // An event that starts too late is counted here only, not again for its end, as the
            // else keeps the two counts apart. A start exactly at runLength passes, as that of the
            // last road event must.
            if (startsLate++ == 0) firstStartsLate = i;
        } else if (p.endTime > runLength && endsLate++ == 0) {
            firstEndsLate = i;
        }
        bool known = false;
        for (std::string_view t : rule.tags) known = known || p.tag == t;
        if (known) continue;
        // Road_Turn is a recognised tag that gives no shape, so it gets its own message instead of
        // being called unknown.
        if (rule.title == MusicPointTag::Road && p.tag == RoadPointTag::Road_Turn) {
            ++shapeless;
        } else {
            ++unknownTags[p.tag];
        }
    }
    if (outOfOrder > 0) {
        // firstOutOfOrder is at least 1, since only events with i > 0 are counted, so the event
        // before it exists.
        const MusicPoint& p = events[firstOutOfOrder];
        problems.push_back(fmt::format(
            "track \"{}\": {} before {} (first: event {} at {} s, after {} s)", rule.title,
            Plural(outOfOrder, "event starts", "events start"),
            outOfOrder == 1 ? "the one ahead of it" : "the ones ahead of them", firstOutOfOrder, p.startTime,
            events[firstOutOfOrder - 1].startTime));
    }
    if (endsEarly > 0) {
        const MusicPoint& p = events[firstEndsEarly];
        problems.push_back(fmt::format("track \"{}\": {} before {} (first: event {}, startTime {}, endTime {})",
                                       rule.title, Plural(endsEarly, "event ends", "events end"),
                                       endsEarly == 1 ? "it starts" : "they start", firstEndsEarly, p.startTime,
                                       p.endTime));
    }
    if (startsLate > 0) {
        const MusicPoint& p = events[firstStartsLate];
        problems.push_back(fmt::format("track \"{}\": {} after the run ends at {} s (first: event {} at {} s)",
                                       rule.title, Plural(startsLate, "event starts", "events start"), runLength,
                                       firstStartsLate, p.startTime));
    }
    if (endsLate > 0) {
        const MusicPoint& p = events[firstEndsLate];
        problems.push_back(fmt::format("track \"{}\": {} after the run ends at {} s (first: event {}, endTime {} s)",
                                       rule.title, Plural(endsLate, "event ends", "events end"), runLength,
                                       firstEndsLate, p.endTime));
    }
    for (const auto& [tag, n] : unknownTags) {
        problems.push_back(
            fmt::format("track \"{}\": unknown tag \"{}\" on {}", rule.title, tag, Plural(n, "event")));
    }
    if (shapeless > 0) {
        problems.push_back(fmt::format("track \"{}\": tag \"{}\" builds no road segment ({})", rule.title,
                                       RoadPointTag::Road_Turn, Plural(shapeless, "event")));
    }
}

// The float's shortest decimal form, so JSON shows 12.3 rather than 12.300000190734863.
double Decimal(float f) { return std::stod(fmt::format("{}", f)); }

// Two decimals at most, for messages.
std::string Short(float f) { return fmt::format("{}", std::round(static_cast<double>(f) * 100.0) / 100.0); }

// Road units per second of music: an event at 12 s belongs 1200 units along the road.
constexpr float kPlayerSpeed = 100.0f;
constexpr float kDriftLimit = 1.0f;       // road units
constexpr float kShortestBank = 1.6f;     // seconds: two 0.8 s rolls

// The road the chart's load laid out, built as a run builds it (its rolls drawn), noting where it
// parts from the music.
RoadReport BuildRoad(const MusicPointList& road, const RoadLayout& layout, std::vector<std::string>& problems) {
    // The curves must be filled before RoadSampPoint reads them, and the builder's records and
    // lists are read only once all these steps have run.
    RoadBuilder builder(layout);
    builder.ResolveRolls();
    engine::Spline curve, endCurve;
    builder.BuildRoadCurve(curve);
    builder.BuildEndRoad(endCurve);
    std::vector<engine::SplineSample> samples, endSamples;
    builder.RoadSampPoint(curve, endCurve, samples, endSamples);

    RoadReport report;
    for (std::size_t i = 0; i < road.size(); ++i) {
        const MusicPoint& p = road[i];
        // Records are matched to events by index, so road must be the list that layout was made
        // from, with one record for each event in the same order.
        const RoadEventRecord& r = builder.eventRecords()[i];
        report.events.push_back({p.tag, p.startTime, p.endTime, p.longPress, p.previousDis, p.nextDis,
                                 r.lengthAtStart, r.lengthAfter, r.targetLength, r.roadOffset});
        const std::string event = fmt::format("road event {} (\"{}\" at {} s)", i, p.tag, p.startTime);
        if (r.lengthAtStart) {
            const float expected = p.startTime * kPlayerSpeed;
            // Positive when the road has run longer than the music. An event at 12 s expects 1200;
            // if its first point lies at 1205 the drift is 5 units, over the limit of 1, and is
            // reported as 0.05 s.
            const float drift = *r.lengthAtStart - expected;
            if (std::fabs(drift) > kDriftLimit)
                problems.push_back(fmt::format(
                    "{}: its first control point is {} units along the road where the music is at {}: the road and "
                    "the music drift apart by {} units ({} s)",
                    event, Short(*r.lengthAtStart), Short(expected), Short(drift), Short(drift / kPlayerSpeed)));
        }
        const bool bank = p.tag == RoadPointTag::Road_Ang90L || p.tag == RoadPointTag::Road_Ang90R;
        // nextDis is a distance, so the shortest bank is 1.6 * 100 = 160 units; one of 120 units
        // is reported as lasting 1.2 s.
        if (bank && p.nextDis < kShortestBank * kPlayerSpeed)
            problems.push_back(fmt::format("{}: the bank lasts {} s, less than 1.6 s, so its points cross", event,
                                           Short(p.nextDis / kPlayerSpeed)));
    }
    report.controlPoints = builder.splinePointList();
    report.length = builder.roadLength();
    report.heading = builder.straightDir();
    report.percentPoints = builder.percentPoints();
    report.surfacePieces = builder.SurfacePieces();
    report.samples = samples.size();
    report.endRoadSamples = endSamples.size();
    for (const MusicPoint& j : builder.playerJumpRoadPoint()) report.jumps.push_back({j.startTime, j.endTime});
    for (const MusicPoint& b : builder.breakMusicPoints()) report.breaks.push_back({b.startTime, b.endTime});
    return report;
}

nlohmann::json Vec(const glm::vec3& v) { return {Decimal(v.x), Decimal(v.y), Decimal(v.z)}; }

// JSON written piece by piece: a report of a long road is never one document in memory (freeing a
// large document allocates, which is where an exhausted process used to abort). The keys come in
// the order a document would print them, so the text is the same.
template <class List, class Item>
void WriteArray(std::ostream& out, const List& list, Item item) {
    out << '[';
    bool first = true;
    for (const auto& e : list) {
        if (!first) out << ',';
        first = false;
        // The item's document lives only until the end of this statement, so no more than one is
        // held at a time.
        out << item(e).dump();
    }
    out << ']';
}

// first drops the leading comma, so the first key after an opening brace, and no other, must pass
// true. dump() adds the quotes and the escapes.
void WriteKey(std::ostream& out, std::string_view key, bool first = false) {
    if (!first) out << ',';
    out << nlohmann::json(key).dump() << ':';
}

// nlohmann::json sorts object keys, so the keys written by hand here run alphabetically, from
// breaks to surfacePieces. A new key has to go in at its sorted place for the text to stay equal
// to a dumped document.
void WriteRoadJson(const RoadReport& road, std::ostream& out) {
    auto span = [](const TimeSpan& s) {
        return nlohmann::json{{"startTime", Decimal(s.startTime)}, {"endTime", Decimal(s.endTime)}};
    };
    out << '{';
    WriteKey(out, "breaks", true);
    WriteArray(out, road.breaks, span);
    WriteKey(out, "controlPoints");
    WriteArray(out, road.controlPoints, [](const RoadSplinePoint& p) {
        return nlohmann::json{{"Pos", Vec(p.Pos)}, {"Tan1", Vec(p.Tan1)}, {"Tan2", Vec(p.Tan2)}, {"Nor", Vec(p.Nor)}};
    });
    WriteKey(out, "endRoadSamples");
    out << nlohmann::json(road.endRoadSamples).dump();
    WriteKey(out, "events");
    WriteArray(out, road.events, [](const RoadEventReport& e) {
        // Built as one object, so these keys come out sorted whatever their order here. An event
        // without lengthAtStart prints null, which keeps the key present.
        return nlohmann::json{
            {"tag", e.tag},
            {"startTime", Decimal(e.startTime)},
            {"endTime", Decimal(e.endTime)},
            {"longPress", e.longPress},
            {"previousDis", Decimal(e.previousDis)},
            {"nextDis", Decimal(e.nextDis)},
            {"lengthAtStart", e.lengthAtStart ? nlohmann::json(Decimal(*e.lengthAtStart)) : nlohmann::json(nullptr)},
            {"lengthAfter", Decimal(e.lengthAfter)},
            {"targetLength", Decimal(e.targetLength)},
            {"roadOffset", Decimal(e.roadOffset)},
        };
    });
    WriteKey(out, "heading");
    out << nlohmann::json(road.heading).dump();
    WriteKey(out, "jumps");
    WriteArray(out, road.jumps, span);
    WriteKey(out, "length");
    out << nlohmann::json(Decimal(road.length)).dump();
    WriteKey(out, "percentPoints");
    WriteArray(out, road.percentPoints, [](const PercentPoint& p) { return nlohmann::json{Decimal(p.Num), p.Type}; });
    WriteKey(out, "samples");
    out << nlohmann::json(road.samples).dump();
    WriteKey(out, "surfacePieces");
    WriteArray(out, road.surfacePieces,
               [](const std::pair<float, float>& p) { return nlohmann::json{Decimal(p.first), Decimal(p.second)}; });
    out << '}';
}

}  // namespace

// Needs a chart loaded with its road, as both the run length and the road come from it, and throws
// std::logic_error otherwise. Problems are added in this order: the road, the tracks, the tiles
// out of reach, and last the titles not recognised.
InspectReport InspectChart(const MusicJson& chart) {
    if (!chart.road) throw std::logic_error("inspect: the chart was not loaded with its road");
    InspectReport report;
    std::map<std::string, std::vector<std::size_t>> seen;
    for (std::size_t i = 0; i < chart.PointData.size(); ++i) {
        const MusicPointArray& t = chart.PointData[i];
        report.trackCounts.push_back({t.title, t.data ? t.data->size() : 0});
        seen[t.title].push_back(i);
    }

    const ChartTracks tracks = SplitTracks(chart);
    report.musicDurationTime = chart.road->MusicTime;
    report.road = BuildRoad(*tracks.Road, *chart.road, report.problems);

    // Same order as the rows of Rules(): the loop below takes rule k and list k together.
    const std::array<const MusicPointList*, 5> lists{tracks.Sence.get(), tracks.Tempo.get(), tracks.Road.get(),
                                                     tracks.Action.get(), tracks.Else.get()};
    for (std::size_t k = 0; k < Rules().size(); ++k) {
        const TrackRule& rule = Rules()[k];
        auto it = seen.find(std::string(rule.title));
        if (it == seen.end()) {
            report.problems.push_back(fmt::format("no \"{}\" track; it is read as empty", rule.title));
            continue;
        }
        if (it->second.size() > 1) {
            report.problems.push_back(fmt::format("track \"{}\" appears {} times; only the last (PointData[{}]) is used",
                                                  rule.title, it->second.size(), it->second.back()));
        }
        CheckTrack(rule, *lists[k], report.musicDurationTime, report.problems);
    }

    // Every tile within the runner's reach of the one before.
    TimeSpans jumps, breaks;
    // The reach check takes the jumps and breaks from the road as built, so BuildRoad must have
    // filled the report before this point.
    for (const TimeSpan& j : report.road.jumps) jumps.emplace_back(j.startTime, j.endTime);
    for (const TimeSpan& b : report.road.breaks) breaks.emplace_back(b.startTime, b.endTime);
    for (const UnreachableTile& u : UnreachableTiles(*tracks.Tempo, jumps, breaks)) report.problems.push_back(u.message);

    // Titles are compared exactly: a track called "tempo" is listed here as ignored, and unless a
    // "Tempo" track exists as well, the loop above has already reported that one as absent.
    for (std::size_t i = 0; i < chart.PointData.size(); ++i) {
        const std::string& title = chart.PointData[i].title;
        bool known = false;
        for (const TrackRule& rule : Rules()) known = known || title == rule.title;
        if (!known) {
            report.problems.push_back(fmt::format(
                "track \"{}\" (PointData[{}]) is not one of Sence, Tempo, Road, Action, Else and is ignored", title, i));
        }
    }
    return report;
}

InspectReport InspectChart(const std::filesystem::path& path) { return InspectChart(*LoadChartFile(path)); }

void PrintInspectText(const InspectReport& report, std::ostream& out) {
    out << "tracks:\n";
    for (const TrackCount& t : report.trackCounts) {
        // The quotes are added first so that they count towards the width: "Road" takes 6 of the
        // 10 columns. A longer title pushes its count to the right instead of being cut.
        out << fmt::format("  {:<10} {}\n", fmt::format("\"{}\"", t.title), Plural(t.events, "event"));
    }
    out << fmt::format("music duration: {} s\n", report.musicDurationTime);
    const RoadReport& road = report.road;
    out << fmt::format("road: {} long, heading \"{}\" at the end, {}, {}, {}, {}\n", Short(road.length),
                       road.heading, Plural(road.controlPoints.size(), "control point"),
                       Plural(road.surfacePieces.size(), "surface piece"), Plural(road.jumps.size(), "jump"),
                       Plural(road.breaks.size(), "break"));
    out << fmt::format("road samples: {} on the road, {} on the end road\n", road.samples, road.endRoadSamples);
    if (report.problems.empty()) {
        out << "problems: none\n";
        return;
    }
    out << "problems:\n";
    for (const std::string& p : report.problems) out << "  - " << p << "\n";
}

// Hand-written keys in sorted order, as in WriteRoadJson. No newline follows the closing brace;
// the caller adds one.
void WriteInspectJson(const InspectReport& report, std::ostream& out) {
    out << '{';
    WriteKey(out, "musicDurationTime", true);
    out << nlohmann::json(Decimal(report.musicDurationTime)).dump();
    WriteKey(out, "problems");
    WriteArray(out, report.problems, [](const std::string& p) { return nlohmann::json(p); });
    WriteKey(out, "road");
    WriteRoadJson(report.road, out);
    WriteKey(out, "tracks");
    WriteArray(out, report.trackCounts,
               [](const TrackCount& t) { return nlohmann::json{{"title", t.title}, {"events", t.events}}; });
    out << '}';
}

}  // namespace lumo::app
