/*
 * Reads a chart from JSON text by building the whole document first and then walking it from root
 * to track to event. A location record travels down with the walk and gains the track index,
 * title, event index and field name on the way, so a ChartError can say where the problem is. The
 * first problem found ends the read, so the order of the checks decides which error is reported.
 * Since the results are compared with another reader, both that order and the message texts
 * matter.
 */
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "shared/music_json.h"

namespace lumo::test {

// Charts read the way they used to be: the whole text parsed into a document (the depth bound
// kept by the parser's callback, which makes the parse quadratic), then walked. The reference the
// one-pass reader is checked against; the size and UTF-8 checks before the parse are left out.
namespace dom_reader {

using Json = nlohmann::json;

// A short rendering of a JSON value for messages; long values are cut.
inline std::string Show(const Json& v) {
    std::string text = v.dump();
    constexpr std::size_t kMax = 40;
    // A text of exactly 40 bytes stays whole; one of 41 is cut to 40 and gets the dots.
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return fmt::format("{} {}", v.type_name(), text);
}

// Thrown from inside the parser's callback to stop the parse. It does not derive from the
// library's exceptions, so it has a handler of its own in DomParseMusicJson.
struct TooDeep {};

// Copies fields of one event into variables of the caller. A field that is absent leaves its
// variable untouched, so the defaults of MusicPoint stand; one of the wrong type throws.
class EventReader {
public:
    EventReader(const Json& event, ChartError::Where where) : event_(event), where_(std::move(where)) {}

    void String(const char* name, std::string& out) {
        const Json* v = Find(name);
        // Only strings take null as absent; the other readers refuse it as a wrong type.
        if (!v || v->is_null()) return;  // an absent string stays empty
        if (!v->is_string()) Fail(name, "expected a string, got " + Show(*v));
        out = v->get_ref<const std::string&>();
    }

    void Bool(const char* name, bool& out) {
        const Json* v = Find(name);
        if (!v) return;
        if (!v->is_boolean()) Fail(name, "expected a boolean, got " + Show(*v));
        out = v->get<bool>();
    }

    void Float(const char* name, float& out) {
        const Json* v = Find(name);
        if (!v) return;
        if (!v->is_number()) Fail(name, "expected a number, got " + Show(*v));
        const double d = v->get<double>();
        const auto f = static_cast<float>(d);
        // Both widths are checked: 1e39 is finite as a double but becomes infinite as a 32-bit
        // float. The output is written only after this test.
        if (!std::isfinite(d) || !std::isfinite(f)) {
            Fail(name, "not a finite 32-bit number: " + v->dump());
        }
        out = f;
    }

    void Time(const char* name, float& out) {
        Float(name, out);
        // The range is tested on the variable itself, so a default kept for an absent field is
        // tested too. Exactly zero and exactly the upper limit pass.
        if (out < 0.0f) Fail(name, fmt::format("negative time {}", out));
        if (out > kMaxChartSeconds) Fail(name, fmt::format("time {} s is beyond 24 hours", out));
    }

    void Int(const char* name, std::int32_t& out) {
        const Json* v = Find(name);
        if (!v) return;
        if (!v->is_number()) Fail(name, "expected an integer, got " + Show(*v));
        double d;
        // The library keeps unsigned, signed and floating numbers apart, and each is fetched as
        // its own type. Integers beyond 2^53 lose digits as a double, but they are far outside 32
        // bits and are refused either way.
        if (v->is_number_unsigned()) {
            d = static_cast<double>(v->get<std::uint64_t>());
        } else if (v->is_number_integer()) {
            d = static_cast<double>(v->get<std::int64_t>());
        } else {
            d = v->get<double>();
            // A number written with a fraction part is taken if it is whole: 3.0 reads as 3, while
            // 3.5 is refused.
            if (!std::isfinite(d) || d != std::floor(d)) {
                Fail(name, "expected an integer, got " + v->dump());
            }
        }
        // Has to come before the cast, because converting a double that does not fit is undefined.
        // 2147483647 passes and 2147483648 does not.
        if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max()) {
            Fail(name, "integer out of 32-bit range: " + v->dump());
        }
        out = static_cast<std::int32_t>(d);
    }

private:
    const Json* Find(const char* name) const {
        auto it = event_.find(name);
        // Null means the field is absent. A field holding a JSON null still gives a pointer, so
        // callers can tell the two apart.
        return it == event_.end() ? nullptr : &*it;
    }

    [[noreturn]] void Fail(const char* name, std::string problem) const {
        // Works on a copy, so the reader's own location stays without a field name. It never
        // returns, and callers rely on that to use the value right after a check.
        ChartError::Where w = where_;
        w.field = name;
        throw ChartError(std::move(w), std::move(problem));
    }

    // A reference into the parsed document, which has to outlive the reader.
    const Json& event_;
    ChartError::Where where_;
};

inline MusicPoint ReadEvent(const Json& event, const ChartError::Where& where) {
    if (!event.is_object()) throw ChartError(where, "an event must be an object, got " + Show(event));
    MusicPoint p;
    // The fields are read in a fixed order, so with several bad ones the first in this list is
    // reported. Names not listed are ignored.
    EventReader r(event, where);
    r.String("keyName", p.keyName);
    r.String("logoId", p.logoId);
    r.String("tag", p.tag);
    r.Bool("longPress", p.longPress);
    r.Time("startTime", p.startTime);
    r.Time("endTime", p.endTime);
    r.Float("previousDis", p.previousDis);
    r.Float("nextDis", p.nextDis);
    r.Int("roadNum", p.roadNum);
    r.Bool("longTempo_n", p.longTempo_n);
    r.Int("score", p.score);
    return p;
}

inline MusicPointArray ReadTrack(const Json& track, ChartError::Where where) {
    if (!track.is_object()) throw ChartError(where, "a track must be an object, got " + Show(track));
    // The title is read before the events so that errors further down can carry it. The location
    // is passed by value, so adding to it does not affect the caller.
    auto title = track.find("title");
    if (title == track.end()) {
        where.field = "title";
        throw ChartError(where, "missing");
    }
    if (!title->is_string()) {
        where.field = "title";
        throw ChartError(where, "expected a string, got " + Show(*title));
    }
    MusicPointArray out;
    out.title = title->get<std::string>();
    where.title = out.title;

    auto data = track.find("data");
    if (data == track.end() || data->is_null()) {
        where.field = "data";
        // Missing and null get different messages, though both are refused. An empty array is fine
        // and gives a track without events.
        throw ChartError(where, data == track.end() ? "missing" : "is null; expected an array of events");
    }
    if (!data->is_array()) {
        where.field = "data";
        throw ChartError(where, "expected an array of events, got " + Show(*data));
    }
    out.data->reserve(data->size());
    for (std::size_t i = 0; i < data->size(); ++i) {
        // A fresh copy for each event, holding the track's location plus an index that counts from
        // zero.
        ChartError::Where at = where;
        at.event = i;
        out.data->push_back(ReadEvent((*data)[i], at));
    }
    return out;
}

// The library's message without its "[json.exception.parse_error.101] " prefix.
inline std::string_view LibraryText(const nlohmann::json::exception& e) {
    std::string_view what = e.what();
    // Cuts only when the prefix is really there, since a message may hold "] " elsewhere. The 2
    // skips the bracket and the blank. The result points into the exception's text and is valid
    // only as long as the exception.
    if (auto close = what.find("] "); what.starts_with("[json.exception") && close != what.npos) {
        what.remove_prefix(close + 2);
    }
    return what;
}


}  // namespace dom_reader

inline MusicJson DomParseMusicJson(std::string_view text, std::string_view sourceName) {
    // Only the source name is set; copies of this gain the rest as the walk goes down.
    const ChartError::Where file{std::string(sourceName), {}, {}, {}, {}};

    dom_reader::Json root;
    try {
        // The callback sees every container before it is opened, so a deeply nested text is
        // stopped at the bound instead of being built.
        auto depthGuard = [](int depth, dom_reader::Json::parse_event_t event, dom_reader::Json&) {
            // The root container arrives with depth 0, so one arriving at the bound would be a
            // level too many. Exactly kMaxChartNesting levels are accepted.
            if ((event == dom_reader::Json::parse_event_t::object_start || event == dom_reader::Json::parse_event_t::array_start) &&
                depth >= kMaxChartNesting) {
                throw dom_reader::TooDeep{};
            }
            // False would make the parser drop the value silently, and the chart would lose data
            // without an error.
            return true;
        };
        root = dom_reader::Json::parse(text.data(), text.data() + text.size(), depthGuard);
    } catch (const dom_reader::Json::parse_error& e) {
        // This handler stands before the one for the base class, which would otherwise catch parse
        // errors too and lose the byte position.
        throw ChartError(file, fmt::format("not JSON (at byte {}): {}", e.byte, dom_reader::LibraryText(e)));
    } catch (const dom_reader::Json::exception& e) {
        // A number too large for a double, for one.
        throw ChartError(file, fmt::format("not readable as JSON: {}", dom_reader::LibraryText(e)));
    } catch (const dom_reader::TooDeep&) {
        throw ChartError(file, fmt::format("nesting deeper than {} levels", kMaxChartNesting));
    }

    if (!root.is_object()) throw ChartError(file, "the root must be an object, got " + dom_reader::Show(root));
    auto points = root.find("PointData");
    if (points == root.end()) {
        ChartError::Where w = file;
        w.field = "PointData";
        throw ChartError(w, "missing");
    }
    if (!points->is_array()) {
        ChartError::Where w = file;
        w.field = "PointData";
        throw ChartError(w, "expected an array of tracks, got " + dom_reader::Show(*points));
    }

    MusicJson chart;
    chart.PointData.reserve(points->size());
    for (std::size_t i = 0; i < points->size(); ++i) {
        ChartError::Where w = file;
        w.track = i;
        chart.PointData.push_back(dom_reader::ReadTrack((*points)[i], w));
    }

    // The run's length is the last road event's start, so a chart without one cannot be played.
    if (SplitTracks(chart).Road->empty()) throw ChartError(file, "chart has no road events");
    return chart;
}


}  // namespace lumo::test
