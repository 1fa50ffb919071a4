/*
 * Checks a parsed chart against a fixed rule for each of the five tracks the game reads, and
 * gathers what it finds as lines of text without refusing anything. InspectChart counts the raw
 * tracks, splits the chart, runs CheckTrack on each split list, and then looks for titles outside
 * the five. The finished report goes to either printer, as text or as JSON; neither checks
 * anything more.
 */
#include "app/inspect.h"

#include <array>
#include <map>
#include <string_view>

#include <fmt/format.h>

#include "run/name_tables.h"

namespace lumo::app {

namespace {

// Action track tags; they have no name table of their own.
constexpr std::string_view kActFly = "Act_Fly";
constexpr std::string_view kDanceState = "Dance_State";

// What one track may hold: its title, the tags known for it, and a test telling whether an event's
// endTime matters.
struct TrackRule {
    std::string_view title;
    std::vector<std::string_view> tags;
    // Whether an event of this track uses its endTime.
    bool (*lasts)(const MusicPoint&);
};

// The order of the entries matters: InspectChart pairs them by index with its own array of lists,
// so a change here needs the same change there.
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

std::string Plural(std::size_t n, std::string_view one) {
    return fmt::format("{} {}{}", n, one, n == 1 ? "" : "s");
}

// Adds at most one line for each kind of problem, with a count, rather than one line per event;
// unknown tags get one line per distinct tag.
void CheckTrack(const TrackRule& rule, const MusicPointList& events, std::vector<std::string>& problems) {
    std::size_t outOfOrder = 0, firstOutOfOrder = 0;
    std::size_t endsEarly = 0, firstEndsEarly = 0;
    std::map<std::string, std::size_t> unknownTags;
    std::size_t shapeless = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const MusicPoint& p = events[i];
        // Each event is compared only with its direct predecessor, and equal starts pass. Starts
        // of 1, 5, 3, 4 count once, for the 3. The increment comes last in the condition, so it
        // runs only on a hit, and the index is kept only for the first.
        if (i > 0 && p.startTime < events[i - 1].startTime && outOfOrder++ == 0) firstOutOfOrder = i;
        // endTime is looked at only where the rule says the event lasts; an end equal to the start
        // is accepted.
        if (rule.lasts(p) && p.endTime < p.startTime && endsEarly++ == 0) firstEndsEarly = i;
        bool known = false;
        for (std::string_view t : rule.tags) known = known || p.tag == t;
        if (known) continue;
        // Road_Turn is left out of the Road rule's tags on purpose of this branch, which reports
        // it with its own message instead of as an unknown tag.
        if (rule.title == MusicPointTag::Road && p.tag == RoadPointTag::Road_Turn) {
            ++shapeless;
        } else {
            ++unknownTags[p.tag];
        }
    }
    if (outOfOrder > 0) {
        const MusicPoint& p = events[firstOutOfOrder];
        problems.push_back(fmt::format(
            "track \"{}\": {} before the one ahead of it (first: event {} at {} s, after {} s)", rule.title,
            Plural(outOfOrder, "event starts"), firstOutOfOrder, p.startTime, events[firstOutOfOrder - 1].startTime));
    }
    if (endsEarly > 0) {
        const MusicPoint& p = events[firstEndsEarly];
        problems.push_back(fmt::format("track \"{}\": {} before it starts (first: event {}, startTime {}, endTime {})",
                                       rule.title, Plural(endsEarly, "event ends"), firstEndsEarly, p.startTime,
                                       p.endTime));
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

}  // namespace

InspectReport InspectChart(MusicJson& chart) {
    InspectReport report;
    std::map<std::string, std::vector<std::size_t>> seen;
    for (std::size_t i = 0; i < chart.PointData.size(); ++i) {
        const MusicPointArray& t = chart.PointData[i];
        // A track without data is counted as having 0 events.
        report.trackCounts.push_back({t.title, t.data ? t.data->size() : 0});
        // Positions are added in file order, so the last one in each vector is the track's last
        // appearance.
        seen[t.title].push_back(i);
    }

    const ChartTracks tracks = SplitTracks(chart);
    // Takes the last event in list order, not the latest start; with no road events the duration
    // stays 0.
    if (!tracks.Road->empty()) report.musicDurationTime = tracks.Road->back().startTime;

    // Borrowed pointers, valid while tracks lives, in the same order as Rules().
    const std::array<const MusicPointList*, 5> lists{tracks.Sence.get(), tracks.Tempo.get(), tracks.Road.get(),
                                                     tracks.Action.get(), tracks.Else.get()};
    for (std::size_t k = 0; k < Rules().size(); ++k) {
        const TrackRule& rule = Rules()[k];
        auto it = seen.find(std::string(rule.title));
        // A missing track gets this one line and skips the other checks.
        if (it == seen.end()) {
            report.problems.push_back(fmt::format("no \"{}\" track; it is read as empty", rule.title));
            continue;
        }
        // With Road at positions 1 and 4, the message says it appears 2 times and that
        // PointData[4] is used.
        if (it->second.size() > 1) {
            report.problems.push_back(fmt::format("track \"{}\" appears {} times; only the last (PointData[{}]) is used",
                                                  rule.title, it->second.size(), it->second.back()));
        }
        CheckTrack(rule, *lists[k], report.problems);
    }

    // A separate pass, so ignored tracks are reported after the problems of the five, in file
    // order, one line for each appearance.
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

InspectReport InspectChart(const std::filesystem::path& path) {
    // Kept in a named variable because the other overload takes a non-const reference, which
    // cannot bind to a temporary.
    MusicJson chart = LoadMusicJsonFile(path);
    return InspectChart(chart);
}

void PrintInspectText(const InspectReport& report, std::ostream& out) {
    out << "tracks:\n";
    for (const TrackCount& t : report.trackCounts) {
        // The title is quoted first and padded afterwards, so the quotes count towards the width
        // of 10: "Road" takes 6 and gets 4 spaces.
        out << fmt::format("  {:<10} {}\n", fmt::format("\"{}\"", t.title), Plural(t.events, "event"));
    }
    out << fmt::format("music duration: {} s\n", report.musicDurationTime);
    if (report.problems.empty()) {
        out << "problems: none\n";
        return;
    }
    out << "problems:\n";
    for (const std::string& p : report.problems) out << "  - " << p << "\n";
}

nlohmann::json InspectJson(const InspectReport& report) {
    // Created as an array explicitly, so a chart without tracks gives [] and not null.
    nlohmann::json tracks = nlohmann::json::array();
    for (const TrackCount& t : report.trackCounts) tracks.push_back({{"title", t.title}, {"events", t.events}});
    return {
        {"tracks", tracks},
        {"musicDurationTime", Decimal(report.musicDurationTime)},
        {"problems", report.problems},
    };
}

}  // namespace lumo::app
