/*
 * Turns chart text into a checked MusicJson or throws an error that says where the chart is wrong.
 * ReadChartFile loads the bytes under a size cap; ParseMusicJson checks size and encoding, then
 * lets the JSON library's SAX parser drive ChartReader, whose stack of frames records what each
 * open container is. An event is converted when its object closes and a track is judged when its
 * own does, while errors are recorded and Finish decides which one to throw. SplitTracks and
 * TrackIndex find tracks by title, and both let the last of several equal titles win.
 */
#include "shared/music_json.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "shared/name_tables.h"

namespace lumo {

namespace {

using Json = nlohmann::json;

// Counts attempts, refused charts included. It guards no other data, so relaxed order is enough.
std::atomic<std::uint64_t> parseCount{0};

// Joins the parts that are known, for example: a.json: track "T" (PointData[2]), event 5, field
// "score". A title is shown only together with its track index.
std::string DescribeWhere(const ChartError::Where& w) {
    std::string out = w.file;
    std::string place;
    if (w.title && w.track) {
        place = fmt::format("track \"{}\" (PointData[{}])", *w.title, *w.track);
    } else if (w.track) {
        place = fmt::format("PointData[{}]", *w.track);
    }
    if (w.event) place += fmt::format("{}event {}", place.empty() ? "" : ", ", *w.event);
    if (w.field) place += fmt::format("{}field \"{}\"", place.empty() ? "" : ", ", *w.field);
    if (!place.empty()) out += ": " + place;
    return out;
}

// A short rendering of a JSON value for messages; long values are cut.
std::string Show(const Json& v) {
    // dump() throws on a string that is not UTF-8; ParseMusicJson refuses such text before any
    // value gets here.
    std::string text = v.dump();
    constexpr std::size_t kMax = 40;
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return fmt::format("{} {}", v.type_name(), text);
}

// Offset of the first byte that breaks UTF-8 (overlong forms, surrogates and code points above
// U+10FFFF included), or nothing when the text is valid.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // 0xC0 and 0xC1 could only begin overlong forms of one-byte characters, so two-byte leads
        // start at 0xC2. Those two and stray continuation bytes fall through to the last branch.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F
            // would be a surrogate (U+D800 would be ED A0 80).
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F
            // would pass U+10FFFF, which is F4 8F BF BF.
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return i;
        }
        // Guards the reads below: a sequence cut off by the end of the text is reported at its
        // first byte.
        if (i + len > n) return i;
        if (p[i + 1] < lo || p[i + 1] > hi) return i;
        for (std::size_t k = 2; k < len; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return i;
        }
        i += len;
    }
    return std::nullopt;
}

// The library's message without its "[json.exception.parse_error.101] " prefix.
std::string_view LibraryText(const nlohmann::json::exception& e) {
    // The view points into `e`, so the result is valid only while the exception lives.
    std::string_view what = e.what();
    if (auto close = what.find("] "); what.starts_with("[json.exception") && close != what.npos) {
        what.remove_prefix(close + 2);
    }
    return what;
}

// The fields of an event, in file order; the reader keeps the last value given for each.
enum Field : std::size_t {
    kKeyName, kLogoId, kTag, kLongPress, kStartTime, kEndTime, kPreviousDis, kNextDis, kRoadNum, kLongTempo_n, kScore,
    kFieldCount
};
// Indexed by Field, so the names must keep the enum's order; a swapped pair would send values to
// the wrong members.
constexpr std::array<std::string_view, kFieldCount> kFieldNames{"keyName", "logoId", "tag", "longPress",
                                                                "startTime", "endTime", "previousDis", "nextDis",
                                                                "roadNum", "longTempo_n", "score"};

std::optional<std::size_t> FieldOf(std::string_view key) {
    for (std::size_t i = 0; i < kFieldCount; ++i)
        if (kFieldNames[i] == key) return i;
    return std::nullopt;
}

using EventFields = std::array<std::optional<Json>, kFieldCount>;

// Copies the fields of one event into a MusicPoint, checking each. An absent field leaves `out` as
// it was; null counts as absent only for strings and fails as a wrong kind elsewhere. It holds
// references, so the event and its place must outlive it.
class EventReader {
public:
    EventReader(const EventFields& event, const ChartError::Where& where) : event_(event), where_(where) {}

    void String(Field f, std::string& out) {
        const Json* v = Find(f);
        if (!v || v->is_null()) return;  // an absent string stays empty
        if (!v->is_string()) Fail(f, "expected a string, got " + Show(*v));
        out = v->get_ref<const std::string&>();
    }

    void Bool(Field f, bool& out) {
        const Json* v = Find(f);
        if (!v) return;
        if (!v->is_boolean()) Fail(f, "expected a boolean, got " + Show(*v));
        out = v->get<bool>();
    }

    void Float(Field f, float& out) {
        const Json* v = Find(f);
        if (!v) return;
        if (!v->is_number()) Fail(f, "expected a number, got " + Show(*v));
        const double d = v->get<double>();
        // Both widths are tested, because a value such as 1e39 is finite as a double but too large
        // for a float.
        const auto x = static_cast<float>(d);
        if (!std::isfinite(d) || !std::isfinite(x)) Fail(f, "not a finite 32-bit number: " + v->dump());
        out = x;
    }

    void Time(Field f, float& out) {
        Float(f, out);
        // Float has already refused NaN and infinity in the chart's value; a NaN would slip past
        // both comparisons here.
        if (out < 0.0f) Fail(f, fmt::format("negative time {}", out));
        if (out > kMaxChartSeconds) Fail(f, fmt::format("time {} s is beyond 24 hours", out));
    }

    void Int(Field f, std::int32_t& out) {
        const Json* v = Find(f);
        if (!v) return;
        if (!v->is_number()) Fail(f, "expected an integer, got " + Show(*v));
        // One path serves the library's three number kinds. A double holds values around the
        // 32-bit limits exactly, and larger 64-bit ones, though rounded, stay far outside the
        // range. 5.0 is accepted as 5, while 5.5 is refused.
        double d;
        if (v->is_number_unsigned()) {
            d = static_cast<double>(v->get<std::uint64_t>());
        } else if (v->is_number_integer()) {
            d = static_cast<double>(v->get<std::int64_t>());
        } else {
            d = v->get<double>();
            if (!std::isfinite(d) || d != std::floor(d)) Fail(f, "expected an integer, got " + v->dump());
        }
        // Must come before the cast, since converting an out-of-range double to an integer is
        // undefined.
        if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max()) {
            Fail(f, "integer out of 32-bit range: " + v->dump());
        }
        out = static_cast<std::int32_t>(d);
    }

private:
    const Json* Find(Field f) const { return event_[f] ? &*event_[f] : nullptr; }

    [[noreturn]] void Fail(Field f, std::string problem) const {
        ChartError::Where w = where_;
        w.field = std::string(kFieldNames[f]);
        throw ChartError(std::move(w), std::move(problem));
    }

    const EventFields& event_;
    const ChartError::Where& where_;
};

// The first failing call throws, so an event with several bad fields is reported by the first in
// this order, whatever their order in the text.
MusicPoint ReadEvent(const EventFields& event, const ChartError::Where& where) {
    MusicPoint p;
    EventReader r(event, where);
    r.String(kKeyName, p.keyName);
    r.String(kLogoId, p.logoId);
    r.String(kTag, p.tag);
    r.Bool(kLongPress, p.longPress);
    r.Time(kStartTime, p.startTime);
    r.Time(kEndTime, p.endTime);
    r.Float(kPreviousDis, p.previousDis);
    r.Float(kNextDis, p.nextDis);
    r.Int(kRoadNum, p.roadNum);
    r.Bool(kLongTempo_n, p.longTempo_n);
    r.Int(kScore, p.score);
    return p;
}

// Reads the chart straight from the parser's events, with no document in between: the tracks and
// events are built as they are read, values the chart does not use are skipped, and a value of the
// wrong kind is kept (up to kShownValues values of it) only to be shown in the message. What the
// document would have refused first is refused first: a text that is not JSON at all, then the
// root, "PointData", and the tracks and their events in file order.
class ChartReader {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    ChartReader(std::string_view sourceName, const ChartReadOptions& options)
        : file_{std::string(sourceName), {}, {}, {}, {}}, options_(options) {}

    // The chart, or the reason it is refused.
    MusicJson Finish(bool parsed) {
        // A limit or a timeout outranks the rest: it may have cut the parse short, so the other
        // results can be incomplete.
        if (fatal_) std::rethrow_exception(fatal_);
        if (syntax_) std::rethrow_exception(syntax_);
        if (!parsed) throw ChartError(file_, "not JSON");
        if (rootError_) throw *rootError_;
        if (!pointData_) {
            ChartError::Where w = file_;
            w.field = "PointData";
            if (!sawPointData_) throw ChartError(w, "missing");
            throw ChartError(w, "expected an array of tracks, got " + Show(pointDataValue_));
        }
        if (trackError_) throw *trackError_;
        // Moves the chart out, so Finish is good for one call.
        return std::move(chart_);
    }

    // ---- the parser's events ----
    bool null() { return Scalar(Json(nullptr)); }
    bool boolean(bool b) { return Scalar(Json(b)); }
    bool number_integer(number_integer_t n) { return Scalar(Json(n)); }
    bool number_unsigned(number_unsigned_t n) { return Scalar(Json(n)); }
    bool number_float(number_float_t n, const string_t&) { return Scalar(Json(n)); }
    // The parser hands over its own buffer by non-const reference, so the text can be moved
    // instead of copied.
    bool string(string_t& s) { return Scalar(Json(std::move(s))); }
    bool binary(binary_t&) { return Scalar(Json(nullptr)); }  // not produced by JSON text

    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    // Notes where the next value belongs. The slot lives in the frame of the enclosing object, so
    // whatever happens inside a nested container leaves it intact until that container's value is
    // delivered.
    bool key(string_t& k) {
        Frame& f = stack_.back();
        switch (f.kind) {
            case Kind::Skip: break;
            case Kind::Capture: capture_.key = std::move(k); break;
            case Kind::Root: f.slot = k == "PointData" ? Slot::PointData : Slot::Ignored; break;
            case Kind::Track:
                f.slot = k == "title" ? Slot::Title : k == "data" ? Slot::Data : Slot::Ignored;
                break;
            case Kind::Event:
                if (auto field = FieldOf(k)) {
                    f.slot = Slot::Field;
                    f.field = *field;
                } else {
                    f.slot = Slot::Ignored;
                }
                break;
            default: break;
        }
        return true;
    }

    // The parser calls this for errors it finds itself. A handler that returns false ends the
    // parse without coming here, which is why Tick and Open set fatal_ before they do so.
    bool parse_error(std::size_t, const std::string&, const Json::exception& e) {
        // A number too large for a double is the library's out_of_range, not a parse error.
        if (const auto* pe = dynamic_cast<const Json::parse_error*>(&e)) {
            syntax_ = std::make_exception_ptr(
                ChartError(file_, fmt::format("not JSON (at byte {}): {}", pe->byte, LibraryText(e))));
        } else {
            syntax_ = std::make_exception_ptr(ChartError(file_, fmt::format("not readable as JSON: {}", LibraryText(e))));
        }
        return false;
    }

private:
    // Where a value lands.
    enum class Kind { Start, Root, PointData, Track, Events, Event, Skip, Capture };
    // What the latest key of an object frame stands for; back to None once a scalar or captured
    // value has been delivered for it.
    enum class Slot { None, PointData, Ignored, Title, Data, Field };

    // One open container. The Start frame lies below the root value and stays on the stack, so the
    // handlers can always look at stack_.back(). A captured value has a single frame for all its
    // levels. `field` has a meaning only with Slot::Field.
    struct Frame {
        Kind kind;
        Slot slot = Slot::None;
        std::size_t field = 0;
    };

    // The track being read.
    struct TrackState {
        std::size_t index = 0;
        // Kept whatever its kind and judged in EndTrack, since a later "title" may still replace
        // it.
        std::optional<Json> title;
        bool sawData = false;
        std::optional<Json> dataValue;  // "data" of the wrong kind, for the message
        // At most one of `data` and `dataValue` is set: an array fills the first and clears the
        // second, any other value does the reverse. Of two "data" keys the last therefore counts.
        std::shared_ptr<MusicPointList> data;
        std::optional<ChartError> eventError;  // the first bad event of "data"
    };

    // A value of the wrong kind, kept for the message; past kShownValues values only counted.
    struct Capture {
        static constexpr std::size_t kShownValues = 4096;
        Json root;
        // The containers being filled, outermost first. The pointers hold because a container gets
        // no new child while one of its children is still open.
        std::vector<Json*> open;
        // One key serves all levels, because its value, or the container it opens, is added before
        // another key can arrive.
        std::string key;
        std::size_t values = 0;
        // Open levels of the captured value. Unlike `open` it goes on counting past the limit, so
        // Close can tell where the value ends.
        int depth = 0;
    };

    static constexpr std::size_t kCheckClockEvery = 4096;

    // The value just read belongs to the slot of the frame on top.
    bool Scalar(Json v) {
        if (!Tick()) return false;
        Frame& f = stack_.back();
        if (f.kind == Kind::Skip) return true;
        if (f.kind == Kind::Capture) {
            AddCaptured(std::move(v));
            return true;
        }
        return Deliver(std::move(v));
    }

    // Asks Into what the new container is, resets the state that kind starts from and pushes its
    // frame. Inside a skipped or captured container the parent's kind is simply carried on.
    bool Open(bool object) {
        if (!Tick()) return false;
        // Skipped and captured containers count as well, which bounds both stack_ and the depth of
        // a value that Show may have to dump.
        if (++depth_ > kMaxChartNesting) {
            fatal_ = std::make_exception_ptr(ChartError(file_, fmt::format("nesting deeper than {} levels", kMaxChartNesting)));
            return false;
        }
        Frame& f = stack_.back();
        if (f.kind == Kind::Skip) {
            stack_.push_back({Kind::Skip});
            return true;
        }
        if (f.kind == Kind::Capture) {
            OpenCaptured(object);
            return true;
        }
        // `f` refers into stack_, so it is read before the pushes below, which may move the
        // frames.
        const Kind into = Into(f, object);
        if (into == Kind::Capture) {
            BeginCapture(object);
            return true;
        }
        if (into == Kind::Track) {
            tracks_.emplace_back();
            tracks_.back().index = nextTrack_++;
        } else if (into == Kind::Events) {
            TrackState& t = tracks_.back();
            t.sawData = true;
            // A repeated "data" key starts over and drops what the earlier one left, its error
            // included.
            t.dataValue.reset();
            t.eventError.reset();
            t.data = std::make_shared<MusicPointList>();
        } else if (into == Kind::Event) {
            // event_ is reused for each event; a value left over from the one before would pass
            // for a field of this one.
            event_.fill(std::nullopt);
        } else if (into == Kind::PointData) {
            // Of two "PointData" keys the last counts.
            sawPointData_ = true;
            pointData_ = true;
            pointDataValue_ = Json();
            chart_.PointData.clear();
            trackError_.reset();
            // Numbers the tracks of a repeated array from 0 again, so that messages give their
            // true index.
            nextTrack_ = 0;
        }
        stack_.push_back({into});
        return true;
    }

    // What a container opened in frame `f` becomes.
    Kind Into(const Frame& f, bool object) {
        switch (f.kind) {
            case Kind::Start:
                if (object) return Kind::Root;
                // A root that is an array is captured so that the message can show it.
                return Kind::Capture;
            case Kind::Root:
                if (f.slot == Slot::PointData) return object ? Kind::Capture : Kind::PointData;
                return Kind::Skip;
            case Kind::PointData:
                // Once a track is refused, the rest is only checked for being JSON.
                if (trackError_) return Kind::Skip;
                return object ? Kind::Track : Kind::Capture;
            case Kind::Track:
                if (f.slot == Slot::Data) return object ? Kind::Capture : Kind::Events;
                if (f.slot == Slot::Title) return Kind::Capture;
                return Kind::Skip;
            case Kind::Events:
                // Only the first bad event of a track is reported, so the later ones need not be
                // built.
                if (tracks_.back().eventError) return Kind::Skip;
                return object ? Kind::Event : Kind::Capture;
            case Kind::Event:
                // No event field takes a container. One under a known name is captured, and
                // EventReader then refuses it by that field's name; under an unknown name it is
                // skipped.
                return f.slot == Slot::Field ? Kind::Capture : Kind::Skip;
            default: return Kind::Skip;
        }
    }

    bool Close() {
        --depth_;
        // A copy, because the pop below destroys the frame.
        const Frame done = stack_.back();
        if (done.kind == Kind::Capture) {
            // Inner levels of a captured value only lower the count; the frame goes when the
            // outermost level closes.
            if (--capture_.depth > 0) {
                if (!capture_.open.empty()) capture_.open.pop_back();
                return true;
            }
            // Popped first, so that Deliver finds the parent's frame and slot on top, just as for
            // a scalar.
            stack_.pop_back();
            Json value = std::move(capture_.root);
            capture_ = Capture{};
            return Deliver(std::move(value));
        }
        stack_.pop_back();
        switch (done.kind) {
            case Kind::Track: EndTrack(); break;
            case Kind::Event: EndEvent(); break;
            default: break;
        }
        return true;
    }

    // A whole value (a scalar, or a container kept for a message) for the frame on top.
    bool Deliver(Json v) {
        Frame& f = stack_.back();
        switch (f.kind) {
            case Kind::Start:
                rootError_ = ChartError(file_, "the root must be an object, got " + Show(v));
                break;
            case Kind::Root:
                if (f.slot == Slot::PointData) {
                    sawPointData_ = true;
                    pointData_ = false;
                    pointDataValue_ = std::move(v);
                    chart_.PointData.clear();
                    trackError_.reset();
                }
                break;
            case Kind::PointData:
                if (!trackError_) {
                    ChartError::Where w = file_;
                    // nextTrack_ is the index of this very element: tracks that opened before it
                    // have each advanced the count.
                    w.track = nextTrack_;
                    trackError_ = ChartError(w, "a track must be an object, got " + Show(v));
                }
                ++nextTrack_;
                break;
            case Kind::Track: {
                TrackState& t = tracks_.back();
                if (f.slot == Slot::Title) {
                    t.title = std::move(v);
                } else if (f.slot == Slot::Data) {
                    t.sawData = true;
                    t.dataValue = std::move(v);
                    t.data.reset();
                    t.eventError.reset();
                }
                break;
            }
            case Kind::Events: {
                TrackState& t = tracks_.back();
                if (!t.eventError) {
                    ChartError::Where w = TrackWhere(t);
                    // The events before this one were all pushed, or eventError would be set, so
                    // the list's size is this one's index.
                    w.event = t.data->size();
                    t.eventError = ChartError(w, "an event must be an object, got " + Show(v));
                }
                break;
            }
            case Kind::Event:
                // A repeated key overwrites the earlier value unchecked; only the last one reaches
                // ReadEvent.
                if (f.slot == Slot::Field) event_[f.field] = std::move(v);
                break;
            default: break;
        }
        if (f.kind == Kind::Root || f.kind == Kind::Track || f.kind == Kind::Event) f.slot = Slot::None;
        return true;
    }

    // Converts the collected fields once the event's object closes. The two limits come before the
    // conversion, so an event that is both over a limit and malformed is reported for the limit.
    void EndEvent() {
        TrackState& t = tracks_.back();
        if (t.eventError) return;
        ChartError::Where w = TrackWhere(t);
        w.event = t.data->size();
        if (t.data->size() >= kMaxTrackEvents) {
            fatal_ = std::make_exception_ptr(
                ChartError(w, fmt::format("more than {} events in one track", kMaxTrackEvents)));
            return;
        }
        // Counted over the whole text, events of a replaced "data" or "PointData" included, so it
        // limits what is read and not just what is kept.
        if (++events_ > kMaxChartEvents) {
            fatal_ = std::make_exception_ptr(
                ChartError(w, fmt::format("more than {} events in the chart", kMaxChartEvents)));
            return;
        }
        try {
            t.data->push_back(ReadEvent(event_, w));
        } catch (ChartError& e) {
            // Held instead of thrown, so the parser can go on to check that the rest is JSON and
            // the track's title can still turn up.
            t.eventError = std::move(e);
        }
    }

    // Judges a track at its closing brace, when all its keys are known. The title is tested first,
    // then "data", then the events, so a track without a title is reported for that even if one of
    // its events was bad. A good track is moved into chart_.
    void EndTrack() {
        // Taken off the list before any return, so a refused track leaves nothing behind in
        // tracks_.
        TrackState t = std::move(tracks_.back());
        tracks_.pop_back();
        if (trackError_) return;
        ChartError::Where w = file_;
        w.track = t.index;
        if (!t.title) {
            w.field = "title";
            trackError_ = ChartError(w, "missing");
            return;
        }
        if (!t.title->is_string()) {
            w.field = "title";
            trackError_ = ChartError(w, "expected a string, got " + Show(*t.title));
            return;
        }
        MusicPointArray out;
        out.title = t.title->get<std::string>();
        w.title = out.title;
        if (!t.data) {
            w.field = "data";
            // With sawData set and `data` empty, dataValue holds what was given instead, so the
            // branches below may dereference it.
            if (!t.sawData) trackError_ = ChartError(w, "missing");
            else if (t.dataValue->is_null()) trackError_ = ChartError(w, "is null; expected an array of events");
            else trackError_ = ChartError(w, "expected an array of events, got " + Show(*t.dataValue));
            return;
        }
        if (t.eventError) {
            // Named now that the title is known, whichever came first in the file.
            ChartError::Where at = t.eventError->where();
            at.title = out.title;
            // Built anew, because the constructor composes the message and a title added
            // afterwards would not show in it.
            trackError_ = ChartError(at, t.eventError->problem());
            return;
        }
        // Read by doubling, a track holds room for up to twice its events; it is kept for the
        // whole run (3 MB of slack on a 3-hour chart's tiles), so it is given back now, while
        // little else is in memory.
        t.data->shrink_to_fit();
        out.data = std::move(t.data);
        chart_.PointData.push_back(std::move(out));
    }

    ChartError::Where TrackWhere(const TrackState& t) const {
        ChartError::Where w = file_;
        w.track = t.index;
        // The title may come after "data" or be of the wrong kind; it is left out then, and
        // EndTrack adds it once it is known.
        if (t.title && t.title->is_string()) w.title = t.title->get<std::string>();
        return w;
    }

    void BeginCapture(bool object) {
        capture_ = Capture{};
        capture_.root = object ? Json::object() : Json::array();
        capture_.open.push_back(&capture_.root);
        capture_.depth = 1;
        // The outermost container counts as the first value, so it has room for 4095 more.
        capture_.values = 1;
        stack_.push_back({Kind::Capture});
    }

    void OpenCaptured(bool object) {
        // Raised even if the child is not kept, because Close will lower it for this container all
        // the same.
        ++capture_.depth;
        Json* child = AddCaptured(object ? Json::object() : Json::array());
        if (child) capture_.open.push_back(child);
    }

    // Adds to the innermost open container; returns where it went, or null once enough is kept
    // (then containers inside are not followed either).
    Json* AddCaptured(Json v) {
        if (capture_.open.empty() || capture_.values >= Capture::kShownValues) {
            // A dropped container gets no entry in `open`, so the entries would no longer match
            // the levels that Close pops. All are cleared, and from here on only `depth` is
            // followed. A dropped scalar opens no level and changes nothing.
            if (!capture_.open.empty() && (v.is_object() || v.is_array())) capture_.open.clear();
            return nullptr;
        }
        ++capture_.values;
        Json& into = *capture_.open.back();
        if (into.is_object()) {
            // A repeated key finds its old slot and overwrites it.
            Json& slot = into[capture_.key];
            slot = std::move(v);
            return &slot;
        }
        into.push_back(std::move(v));
        return &into.back();
    }

    // Counts values read and looks at the clock now and then.
    bool Tick() {
        // Scalars and opened containers both count. The clock is read at values 4096, 8192 and so
        // on, so a chart with fewer values is not timed at all; a deadline of time_point::max()
        // means no limit.
        if (++values_ % kCheckClockEvery != 0 || options_.deadline == std::chrono::steady_clock::time_point::max())
            return true;
        if (std::chrono::steady_clock::now() < options_.deadline) return true;
        fatal_ = std::make_exception_ptr(ChartTimeout(
            fmt::format("{}: reading the chart did not finish in time ({} values read)", file_.file, values_)));
        return false;
    }

    // Holds just the source name; each error copies it and adds the track, event or field it
    // concerns.
    ChartError::Where file_;
    ChartReadOptions options_;
    std::vector<Frame> stack_{Frame{Kind::Start}};
    int depth_ = 0;
    std::uint64_t values_ = 0;
    std::size_t events_ = 0;
    MusicJson chart_;
    // Holds one element while a track is open and is empty otherwise, since a track can open only
    // directly inside "PointData".
    std::vector<TrackState> tracks_;
    std::size_t nextTrack_ = 0;
    EventFields event_;
    Capture capture_;
    bool sawPointData_ = false;
    bool pointData_ = false;  // "PointData" is an array (its tracks are in chart_)
    Json pointDataValue_;     // otherwise what it is, for the message
    std::optional<ChartError> rootError_;
    std::optional<ChartError> trackError_;
    std::exception_ptr syntax_;
    // An exception_ptr, because it may be a ChartError or a ChartTimeout and Finish has to rethrow
    // the very type.
    std::exception_ptr fatal_;
};

}  // namespace

// The base class is initialised first, so the message is composed while `where` and `problem` are
// still whole; only then are they moved into the members.
ChartError::ChartError(Where where, std::string problem)
    : std::runtime_error(DescribeWhere(where) + ": " + problem),
      where_(std::move(where)),
      problem_(std::move(problem)) {}

// Shares the chart's lists instead of copying their events, so a change made through the result
// shows in the chart too. Of several tracks with one title the last is taken.
ChartTracks SplitTracks(const MusicJson& chart) {
    ChartTracks out;
    for (const MusicPointArray& track : chart.PointData) {
        std::shared_ptr<MusicPointList>* slot = nullptr;
        if (track.title == MusicPointTag::Sence) slot = &out.Sence;
        else if (track.title == MusicPointTag::Tempo) slot = &out.Tempo;
        else if (track.title == MusicPointTag::Road) slot = &out.Road;
        else if (track.title == MusicPointTag::Action) slot = &out.Action;
        else if (track.title == MusicPointTag::Else) slot = &out.Else;
        // A track with any other title is left out without an error.
        if (!slot) continue;
        *slot = track.data;
    }
    for (auto* slot : {&out.Sence, &out.Tempo, &out.Road, &out.Action, &out.Else}) {
        // Gives an absent track an empty list, so callers can use all five pointers without
        // testing them.
        if (!*slot) *slot = std::make_shared<MusicPointList>();
    }
    return out;
}

// Runs to the end instead of stopping at the first match, to agree with SplitTracks: with titles
// A, B, A the index for A is 2.
std::optional<std::size_t> TrackIndex(const MusicJson& chart, std::string_view title) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < chart.PointData.size(); ++i)
        if (chart.PointData[i].title == title) found = i;
    return found;
}

MusicJson ParseMusicJson(std::string_view text, std::string_view sourceName, const ChartReadOptions& options) {
    parseCount.fetch_add(1, std::memory_order_relaxed);
    const ChartError::Where file{std::string(sourceName), {}, {}, {}, {}};
    if (text.size() > kMaxChartBytes) {
        throw ChartError(file, fmt::format("chart is {} bytes, over the {} MB limit", text.size(),
                                           kMaxChartBytes / (1024 * 1024)));
    }
    // Done before parsing, because error messages dump values and the dump itself needs valid
    // UTF-8.
    if (auto bad = FirstInvalidUtf8(text)) {
        throw ChartError(file, fmt::format("not valid UTF-8 (at byte {})", *bad));
    }

    MusicJson chart;
    try {
        ChartReader reader(sourceName, options);
        // False can mean a syntax error or a handler that stopped the parse; Finish tells them
        // apart by what the reader recorded.
        const bool parsed = Json::sax_parse(text.data(), text.data() + text.size(), &reader);
        chart = reader.Finish(parsed);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc says nothing about its cause, so it is replaced by an error that names
        // the chart and its size.
        throw std::runtime_error(fmt::format("{}: out of memory while reading the chart ({} bytes)", sourceName,
                                             text.size()));
    }

    // The run's length is the last road event's start, so a chart without one cannot be played.
    if (SplitTracks(chart).Road->empty()) throw ChartError(file, "chart has no road events");
    return chart;
}

std::string ReadChartFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    const ChartError::Where file{name, {}, {}, {}, {}};
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A missing file may show up as an error code or as a plain not-found status, so both are
    // tested.
    if (ec || !std::filesystem::exists(status)) {
        throw ChartError(file, "cannot open: " + (ec ? ec.message() : std::string("no such file")));
    }
    if (std::filesystem::is_directory(status)) throw ChartError(file, "cannot open: is a directory");
    // Stays 0 for a pipe or a device; the reserve then does nothing and the text grows as it is
    // read.
    std::uintmax_t size = 0;
    if (std::filesystem::is_regular_file(status)) {
        size = std::filesystem::file_size(path, ec);
        if (!ec && size > kMaxChartBytes) {
            throw ChartError(file, fmt::format("file is {} bytes, over the {} MB limit", size,
                                               kMaxChartBytes / (1024 * 1024)));
        }
    }

    // Binary mode keeps the bytes as stored, so the offsets in later messages match the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ChartError(file, std::string("cannot open: ") + std::strerror(errno));
    // Read with a cap as well: a pipe or device has no size to check up front.
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually falls short and fails the stream, but gcount() still gives the
        // bytes that came, and they are added before the loop ends.
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after each block, so the text exceeds the cap by at most one buffer of 64 KB
        // before it is refused.
        if (text.size() > kMaxChartBytes) {
            throw ChartError(file, fmt::format("file is over the {} MB limit", kMaxChartBytes / (1024 * 1024)));
        }
    }
    // Reaching the end also leaves the stream in a failed state, so only bad(), a true read error,
    // is reported.
    if (in.bad()) throw ChartError(file, "read error");
    return text;
}

MusicJson LoadMusicJsonFile(const std::filesystem::path& path, const ChartReadOptions& options) {
    // The path doubles as the source name, so read errors and parse errors name the file alike.
    return ParseMusicJson(ReadChartFile(path), path.string(), options);
}

std::uint64_t ParseMusicJsonCount() { return parseCount.load(std::memory_order_relaxed); }

}  // namespace lumo
