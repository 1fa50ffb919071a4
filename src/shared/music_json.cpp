#include "shared/music_json.h"

#include <cerrno>
#include <cmath>
#include <cstring>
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
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return i;
        }
        if (i + len > n) return i;
        if (p[i + 1] < lo || p[i + 1] > hi) return i;
        for (std::size_t k = 2; k < len; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return i;
        }
        i += len;
    }
    return std::nullopt;
}

struct TooDeep {};

class EventReader {
public:
    EventReader(const Json& event, ChartError::Where where) : event_(event), where_(std::move(where)) {}

    void String(const char* name, std::string& out) {
        const Json* v = Find(name);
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
        if (!std::isfinite(d) || !std::isfinite(f)) {
            Fail(name, "not a finite 32-bit number: " + v->dump());
        }
        out = f;
    }

    void Time(const char* name, float& out) {
        Float(name, out);
        if (out < 0.0f) Fail(name, fmt::format("negative time {}", out));
        if (out > kMaxChartSeconds) Fail(name, fmt::format("time {} s is beyond 24 hours", out));
    }

    void Int(const char* name, std::int32_t& out) {
        const Json* v = Find(name);
        if (!v) return;
        if (!v->is_number()) Fail(name, "expected an integer, got " + Show(*v));
        double d;
        if (v->is_number_unsigned()) {
            d = static_cast<double>(v->get<std::uint64_t>());
        } else if (v->is_number_integer()) {
            d = static_cast<double>(v->get<std::int64_t>());
        } else {
            d = v->get<double>();
            if (!std::isfinite(d) || d != std::floor(d)) {
                Fail(name, "expected an integer, got " + v->dump());
            }
        }
        if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max()) {
            Fail(name, "integer out of 32-bit range: " + v->dump());
        }
        out = static_cast<std::int32_t>(d);
    }

private:
    const Json* Find(const char* name) const {
        auto it = event_.find(name);
        return it == event_.end() ? nullptr : &*it;
    }

    [[noreturn]] void Fail(const char* name, std::string problem) const {
        ChartError::Where w = where_;
        w.field = name;
        throw ChartError(std::move(w), std::move(problem));
    }

    const Json& event_;
    ChartError::Where where_;
};

MusicPoint ReadEvent(const Json& event, const ChartError::Where& where) {
    if (!event.is_object()) throw ChartError(where, "an event must be an object, got " + Show(event));
    MusicPoint p;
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

MusicPointArray ReadTrack(const Json& track, ChartError::Where where) {
    if (!track.is_object()) throw ChartError(where, "a track must be an object, got " + Show(track));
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
        throw ChartError(where, data == track.end() ? "missing" : "is null; expected an array of events");
    }
    if (!data->is_array()) {
        where.field = "data";
        throw ChartError(where, "expected an array of events, got " + Show(*data));
    }
    out.data->reserve(data->size());
    for (std::size_t i = 0; i < data->size(); ++i) {
        ChartError::Where at = where;
        at.event = i;
        out.data->push_back(ReadEvent((*data)[i], at));
    }
    return out;
}

// The library's message without its "[json.exception.parse_error.101] " prefix.
std::string_view LibraryText(const nlohmann::json::exception& e) {
    std::string_view what = e.what();
    if (auto close = what.find("] "); what.starts_with("[json.exception") && close != what.npos) {
        what.remove_prefix(close + 2);
    }
    return what;
}

}  // namespace

ChartError::ChartError(Where where, std::string problem)
    : std::runtime_error(DescribeWhere(where) + ": " + problem),
      where_(std::move(where)),
      problem_(std::move(problem)) {}

ChartTracks SplitTracks(MusicJson& chart) {
    ChartTracks out;
    for (MusicPointArray& track : chart.PointData) {
        std::shared_ptr<MusicPointList>* slot = nullptr;
        if (track.title == MusicPointTag::Sence) slot = &out.Sence;
        else if (track.title == MusicPointTag::Tempo) slot = &out.Tempo;
        else if (track.title == MusicPointTag::Road) slot = &out.Road;
        else if (track.title == MusicPointTag::Action) slot = &out.Action;
        else if (track.title == MusicPointTag::Else) slot = &out.Else;
        if (!slot) continue;
        if (!track.data) track.data = std::make_shared<MusicPointList>();
        *slot = track.data;
    }
    for (auto* slot : {&out.Sence, &out.Tempo, &out.Road, &out.Action, &out.Else}) {
        if (!*slot) *slot = std::make_shared<MusicPointList>();
    }
    return out;
}

MusicJson ParseMusicJson(std::string_view text, std::string_view sourceName) {
    const ChartError::Where file{std::string(sourceName), {}, {}, {}, {}};
    if (text.size() > kMaxChartBytes) {
        throw ChartError(file, fmt::format("chart is {} bytes, over the {} MB limit", text.size(),
                                           kMaxChartBytes / (1024 * 1024)));
    }
    if (auto bad = FirstInvalidUtf8(text)) {
        throw ChartError(file, fmt::format("not valid UTF-8 (at byte {})", *bad));
    }

    Json root;
    try {
        // The callback sees every container before it is opened, so a deeply nested text is
        // stopped at the bound instead of being built.
        auto depthGuard = [](int depth, Json::parse_event_t event, Json&) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth >= kMaxChartNesting) {
                throw TooDeep{};
            }
            return true;
        };
        root = Json::parse(text.data(), text.data() + text.size(), depthGuard);
    } catch (const Json::parse_error& e) {
        throw ChartError(file, fmt::format("not JSON (at byte {}): {}", e.byte, LibraryText(e)));
    } catch (const Json::exception& e) {
        // A number too large for a double, for one.
        throw ChartError(file, fmt::format("not readable as JSON: {}", LibraryText(e)));
    } catch (const TooDeep&) {
        throw ChartError(file, fmt::format("nesting deeper than {} levels", kMaxChartNesting));
    }

    if (!root.is_object()) throw ChartError(file, "the root must be an object, got " + Show(root));
    auto points = root.find("PointData");
    if (points == root.end()) {
        ChartError::Where w = file;
        w.field = "PointData";
        throw ChartError(w, "missing");
    }
    if (!points->is_array()) {
        ChartError::Where w = file;
        w.field = "PointData";
        throw ChartError(w, "expected an array of tracks, got " + Show(*points));
    }

    MusicJson chart;
    chart.PointData.reserve(points->size());
    for (std::size_t i = 0; i < points->size(); ++i) {
        ChartError::Where w = file;
        w.track = i;
        chart.PointData.push_back(ReadTrack((*points)[i], w));
    }

    // The run's length is the last road event's start, so a chart without one cannot be played.
    if (SplitTracks(chart).Road->empty()) throw ChartError(file, "chart has no road events");
    return chart;
}

MusicJson LoadMusicJsonFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    const ChartError::Where file{name, {}, {}, {}, {}};
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        throw ChartError(file, "cannot open: " + (ec ? ec.message() : std::string("no such file")));
    }
    if (std::filesystem::is_directory(status)) throw ChartError(file, "cannot open: is a directory");
    if (std::filesystem::is_regular_file(status)) {
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec && size > kMaxChartBytes) {
            throw ChartError(file, fmt::format("file is {} bytes, over the {} MB limit", size,
                                               kMaxChartBytes / (1024 * 1024)));
        }
    }

    std::ifstream in(path, std::ios::binary);
    if (!in) throw ChartError(file, std::string("cannot open: ") + std::strerror(errno));
    // Read with a cap as well: a pipe or device has no size to check up front.
    std::string text;
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxChartBytes) {
            throw ChartError(file, fmt::format("file is over the {} MB limit", kMaxChartBytes / (1024 * 1024)));
        }
    }
    if (in.bad()) throw ChartError(file, "read error");
    return ParseMusicJson(text, name);
}

}  // namespace lumo
