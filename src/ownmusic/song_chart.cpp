#include "ownmusic/song_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include <fmt/format.h>

#include "chart/chart_loader.h"
#include "chart/chart_writer.h"
#include "chart/tile_reach.h"
#include "engine/spline/spline.h"
#include "shared/name_tables.h"
#include "shared/road_layout.h"
#include "tiles/tempo_ctr.h"
#include "track/road_ctr.h"
#include "track/road_builder.h"

namespace lumo::ownmusic {

namespace {

using Event = ChartEvent;

const char* LevelName(int level) { return level == 2 ? "loud" : level == 0 ? "quiet" : "middle"; }

std::size_t SectionIndexAt(const SongAnalysis& song, double t) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < song.sections.size(); ++i)
        if (song.sections[i].start <= t + 1e-6) k = i;
    return k;
}

// A small fixed mix of numbers, so the road's choices are the song's own and repeat exactly.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 2654435761u ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

enum class Heading { Forward, Right, Left };

// Road shapes on phrase starts, a jump (or gap) into each new section.
std::vector<Event> RoadEvents(const SongAnalysis& song, const ChartStyle& style, double runEnd) {
    std::vector<Event> road;
    road.push_back({std::string(RoadPointTag::Road_Reset), 0.0, 0.0, false, "start"});
    const double beat = 60.0 / song.bpm;
    const double bar = 4.0 * beat;
    Heading heading = Heading::Forward;
    double freeFrom = 2.0;  // the road runs straight while the runner gets going
    bool afterJump = false;
    double jumpEnd = 0.0;
    std::size_t lastSection = 0;
    for (std::size_t p = 0; p < song.phrases.size(); ++p) {
        const double t0 = song.phrases[p];
        const double next = p + 1 < song.phrases.size() ? song.phrases[p + 1] : runEnd;
        if (t0 < freeFrom || t0 > runEnd - 2.0 * bar) continue;
        const std::size_t sec = SectionIndexAt(song, t0);
        const int level = song.sections[sec].level;
        const std::string label = LevelName(level);

        // A new section opens with a jump, landing a beat before it.
        if (sec != lastSection && std::fabs(song.sections[sec].start - t0) < 1e-6) {
            lastSection = sec;
            const double land = t0 - beat;
            const bool gap = style.breaks && level == 2;
            const double len = gap ? 0.45 : 0.5;
            if (land - len > freeFrom + 0.3) {
                road.push_back({std::string(gap ? RoadPointTag::Road_Break : RoadPointTag::Road_Jump), land - len, land, true, label});
                afterJump = true;
                jumpEnd = land;
            }
        }

        std::vector<std::string> options;
        if (heading != Heading::Right) options.emplace_back(RoadPointTag::Road_TurnR);
        if (heading != Heading::Left) options.emplace_back(RoadPointTag::Road_TurnL);
        if (afterJump) {
            if (style.loops && level == 2) options.emplace_back(RoadPointTag::Road_Ring360);
        } else if (level == 1 && style.banks) {
            options.emplace_back(RoadPointTag::Road_Ang90L);
            options.emplace_back(RoadPointTag::Road_Ang90R);
        } else if (level == 2 && style.rolls) {
            options.emplace_back(RoadPointTag::Road_Ang360);
        }
        const std::uint32_t pick = Mix(static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(style.subdivision));
        // Quiet stretches and, on easy songs, every other phrase run straight (never after a jump,
        // whose ramp a curve takes up).
        const bool straight = !afterJump && (level == 0 || (style.subdivision == 1 && p % 2 == 1) || pick % 5 == 0);
        const bool fromJump = afterJump;
        afterJump = false;
        if (straight) continue;
        const std::string shape = options[pick % options.size()];
        double length = bar;
        if (shape == RoadPointTag::Road_Ang90L || shape == RoadPointTag::Road_Ang90R) length = std::max(2.0 * bar, 1.8);
        if (shape == RoadPointTag::Road_Ring360) length = std::max(bar, 2.0);
        const double from = fromJump ? jumpEnd : t0;
        if (t0 + length > std::min(next, runEnd - 1.0)) continue;
        road.push_back({shape, from, t0 + length, true, label});
        road.push_back({std::string(RoadPointTag::Road_Reset), t0 + length, t0 + length, false, label});
        freeFrom = t0 + length;
        if (shape == RoadPointTag::Road_TurnR) heading = heading == Heading::Left ? Heading::Forward : Heading::Right;
        if (shape == RoadPointTag::Road_TurnL) heading = heading == Heading::Right ? Heading::Forward : Heading::Left;
    }
    road.push_back({std::string(RoadPointTag::Road_Reset), runEnd, runEnd, false, "end"});
    return road;
}

std::vector<Event> TempoEvents(const SongAnalysis& song, const ChartStyle& style, const std::vector<Event>& road,
                               double runEnd) {
    const double first = 1.5, last = runEnd - 1.0;
    auto inGap = [&](double t) {
        for (const Event& e : road)
            if (e.tag == RoadPointTag::Road_Break && t > e.start - 0.15 && t < e.end + 0.15) return true;
        return false;
    };
    // A jump's ramp puts the tiles near it where it likes, which the bot learns only once they are
    // on the road: the stretch is left to the jump.
    TimeSpans jumps;
    for (const Event& e : road)
        if (e.tag == RoadPointTag::Road_Jump) jumps.emplace_back(e.start, e.end);
    // The style's grid: every beat cut into `subdivision` steps.
    struct Candidate {
        double time;
        float strength;
        std::size_t onset;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < song.onsets.size(); ++i) {
        const Onset& o = song.onsets[i];
        const auto it = std::upper_bound(song.beats.begin(), song.beats.end(), o.time);
        if (it == song.beats.begin() || it == song.beats.end()) continue;
        const double b0 = *(it - 1), b1 = *it;
        const double step = (b1 - b0) / style.subdivision;
        double snapped = b0 + std::round((o.time - b0) / step) * step;
        if (const double sw = song.swing; sw != 0.5) {
            // In a swung song the grid's off-beats move with the swing: the beat's first half is
            // stretched to `swing`, the second squeezed into the rest.
            const double phase = (o.time - b0) / (b1 - b0);
            const double straight = phase < sw ? phase * 0.5 / sw : 0.5 + (phase - sw) * 0.5 / (1.0 - sw);
            const double k = std::round(straight * style.subdivision) / style.subdivision;
            snapped = b0 + (b1 - b0) * (k < 0.5 ? k * 2.0 * sw : sw + (k - 0.5) * 2.0 * (1.0 - sw));
        }
        // A tile stays within 50 ms of the note it stands for.
        if (std::fabs(snapped - o.time) > 0.05) continue;
        if (snapped < first || snapped > last || inGap(snapped) || RampOf(snapped, jumps) >= 0) continue;
        candidates.push_back({snapped, o.strength, i});
    }
    // The strongest onsets first; each keeps the shortest gap to every tile already placed.
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return candidates[a].strength > candidates[b].strength; });
    std::vector<std::size_t> kept;
    std::vector<double> keptTimes;
    // Two tiles are either close enough for the game to keep them in one lane, or far enough
    // apart for the runner to change lanes between them.
    const double laneChange = kLaneChangeSpacing;
    const double acrossRoad = kAcrossRoadSpacing;
    const auto spaced = [&](double a, double b) {
        const double gap = b - a;
        if (gap < style.shortestGap - 1e-9) return false;
        // Onto or off a jump's ramp the tile may stand anywhere across the road.
        if (RampOf(a, jumps) != RampOf(b, jumps)) return gap >= acrossRoad + 0.01;
        return gap < TempoCtr::LaneMoveGap - 0.01 || gap >= laneChange + 0.01;
    };
    for (std::size_t c : order) {
        const double t = candidates[c].time;
        const auto it = std::lower_bound(keptTimes.begin(), keptTimes.end(), t);
        if (it != keptTimes.end() && !spaced(t, *it)) continue;
        if (it != keptTimes.begin() && !spaced(*(it - 1), t)) continue;
        const auto at = static_cast<std::size_t>(it - keptTimes.begin());
        keptTimes.insert(it, t);
        kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), c);
    }

    const double beat = 60.0 / song.bpm;
    std::size_t loudSections = 0;
    for (const SongSection& s : song.sections) loudSections += s.level == 2;
    std::size_t loudSeen = 0, lastLoudSection = song.sections.size();
    auto nearPhrase = [&](double t) {
        const auto it = std::lower_bound(song.phrases.begin(), song.phrases.end(), t - 0.06);
        return it != song.phrases.end() && std::fabs(*it - t) <= 0.06;
    };

    std::vector<Event> tiles;
    for (std::size_t n = 0; n < kept.size(); ++n) {
        const Candidate& c = candidates[kept[n]];
        const Onset& o = song.onsets[c.onset];
        const std::size_t sec = SectionIndexAt(song, c.time);
        const int level = song.sections[sec].level;
        Event e{std::string(TempoTag::Tempo_n), c.time, c.time, false, LevelName(level)};
        const double next = n + 1 < kept.size() ? candidates[kept[n + 1]].time : last;
        const double prev = tiles.empty() ? -1e9 : tiles.back().end;

        if (o.sustain >= std::max(beat, 0.6)) {
            // A held note: held (in loud sections, ridden as a trail) until it fades, letting go
            // early enough for the runner to reach the next tile's lane.
            const bool crossing = RampOf(c.time, jumps) != RampOf(next, jumps);
            const double room = std::max(style.shortestGap, (crossing ? acrossRoad : laneChange) + 0.05);
            const double end = std::min(c.time + o.sustain, next - room);
            // Never along a ramp, which puts its tiles elsewhere across the road.
            bool onRamp = false;
            for (const auto& [a, b] : jumps)
                if (end + RoadCtr::TileAhead >= a - RoadCtr::RampLeadIn && c.time + RoadCtr::TileAhead <= b + RoadCtr::RampRunOut)
                    onRamp = true;
            if (end - c.time >= 0.45 && !inGap(end) && !onRamp) {
                e.end = end;
                e.held = true;
                if (style.trails && level == 2) e.tag = std::string(TempoTag::Tempo_tr);
            }
        }
        if (!e.held) {
            const bool phraseStart = nearPhrase(c.time);
            const bool sectionStart = std::fabs(song.sections[sec].start - c.time) < 0.06 && sec > 0;
            const bool roomy = c.time - prev >= 0.45 && next - c.time >= 0.45;
            const bool prevFlash = !tiles.empty() && tiles.back().tag == TempoTag::Tempo_flash;
            if (sectionStart && level == 2 && style.flashes && roomy && !prevFlash) {
                ++loudSeen;
                lastLoudSection = sec;
                e.tag = std::string(style.loops && loudSeen == loudSections ? TempoTag::Tempo_fff : TempoTag::Tempo_flash);
            } else if (phraseStart && o.accent) {
                e.tag = std::string(level == 2 ? TempoTag::Tempo_sf : TempoTag::Tempo_p);
            } else if (o.accent && style.accents) {
                e.tag = std::string(TempoTag::Tempo_f);
            }
        }
        tiles.push_back(e);
    }
    (void)lastLoudSection;
    return tiles;
}

}  // namespace

ChartStyle StyleNamed(std::string_view name) {
    ChartStyle s;
    s.name = std::string(name);
    if (name == "easy") {
        s.subdivision = 1;
        s.shortestGap = 0.72;
    } else if (name == "normal") {
        s.subdivision = 2;
        s.shortestGap = 0.20;
        s.accents = s.flashes = s.trails = s.banks = s.rolls = true;
    } else if (name == "hard") {
        s.subdivision = 4;
        s.shortestGap = 0.12;
        s.accents = s.flashes = s.trails = s.banks = s.rolls = s.loops = s.breaks = s.roadOff = true;
    } else {
        throw std::invalid_argument("style \"" + std::string(name) + "\" is not one of easy, normal, hard");
    }
    return s;
}

nlohmann::ordered_json MakeSongChart(const SongAnalysis& song, const ChartStyle& style) {
    if (song.beats.size() < 8 || song.bpm <= 0.0) throw std::runtime_error("chart maker: the analysis has no beat grid");
    // The run ends a little before the audio does, so the last road event is always heard.
    const double runEnd = ChartMs(std::max(4.0, song.seconds - 0.1));
    const double bar = 240.0 / song.bpm;

    std::vector<Event> road = RoadEvents(song, style, runEnd);
    StraightenRoad(road, "chart maker");
    const std::vector<Event> tempo = TempoEvents(song, style, road, runEnd);

    std::vector<Event> scenery, action, switches;
    switches.push_back({std::string(ElseTag::Else_RoadOn), 0.0, 0.0, false, "start"});
    bool afterRef = false, flown = false;
    for (std::size_t i = 0; i < song.sections.size(); ++i) {
        const SongSection& s = song.sections[i];
        double t = s.start;
        if (t > runEnd - 2.0 * bar) break;
        const std::string label = LevelName(s.level);
        const std::string tag(s.level == 2 ? SceneTag::Sence_Ref : s.level == 1 ? SceneTag::Sence_Pre : SceneTag::Sence_Ver);
        AddSceneryStretch(scenery, tag, t, bar, afterRef, label);
        // One flight, in the first middle section past a quarter of the song that has room for it.
        const double sectionEnd = i + 1 < song.sections.size() ? song.sections[i + 1].start : runEnd;
        if (!flown && s.level == 1 && t > 0.25 * runEnd && sectionEnd - t >= 3.0 * bar) {
            const double end = t + 2.0 * bar;
            action.push_back({"Act_Fly", t, end, true, label});
            if (style.roadOff) {
                switches.push_back({std::string(ElseTag::Else_RoadOff), t + bar * 0.25, t + bar * 0.25, false, label});
                switches.push_back({std::string(ElseTag::Else_RoadOn), end - bar * 0.25, end - bar * 0.25, false, label});
            }
            flown = true;
        }
    }
    if (!song.phrases.empty()) {
        // The runner dances through the last phrase.
        const auto it = std::upper_bound(song.phrases.begin(), song.phrases.end(), runEnd - 2.0 * bar);
        if (it != song.phrases.begin() && *(it - 1) > 0.5 * runEnd)
            action.push_back({std::string(PlayerAimName::Dance_State), *(it - 1), *(it - 1), false, "end"});
    }
    std::sort(action.begin(), action.end(), [](const Event& a, const Event& b) { return a.start < b.start; });

    nlohmann::ordered_json root = ChartDocument(road, tempo, scenery, action, switches);

    // The made chart goes through the game's own load, and every tile has to be in reach.
    const auto chart = LoadChartText(root.dump(), "made chart");
    const ChartTracks tracks = SplitTracks(*chart);
    if (const auto bad = UnreachableTiles(*tracks.Tempo, *tracks.Road); !bad.empty())
        throw std::runtime_error("chart maker: " + bad.front().message);
    return root;
}

std::string SongChartText(const SongAnalysis& song, const ChartStyle& style) {
    return MakeSongChart(song, style).dump(1) + "\n";
}

}  // namespace lumo::ownmusic
