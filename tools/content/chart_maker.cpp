/*
 * Turns a composed song plan into the chart document. The road is laid out first, with at most one
 * shape per four-bar phrase, and straightened; tiles are then picked from the lead notes clear of
 * the road's gaps, and dropped or shortened until the reach check has no complaint. Scenery,
 * flight, dance and road switches follow from the sections and the style. The order matters
 * because both tile steps read the finished road. The assembled document is loaded back and
 * inspected before it is returned, and any problem found ends in an exception.
 */
#include "content/chart_maker.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "app/chart_report.h"
#include "chart/chart_loader.h"
#include "chart/chart_writer.h"
#include "chart/tile_reach.h"
#include "content/random.h"
#include "shared/music_json.h"
#include "shared/name_tables.h"

namespace lumo::content {

namespace {

using Event = ChartEvent;

// Where the road points compared with its start. RoadEvents keeps it within one turn to either
// side, so a right turn from Left leads back to Forward.
enum class Heading { Forward, Right, Left };

// Rules fills this by position, so adding or moving a field means changing its three initialisers
// as well; a slip among the neighbouring bools would still compile.
struct StyleRules {
    double minGap;        // seconds between tiles
    bool beatsOnly;       // tiles only on whole beats
    bool banks, rolls, loops, breaks, roadOff, trails;
    int introEvery;       // intro tiles every n beats
};

// Any style other than easy and normal gets the last, densest set, so a misspelt style does not
// fail here.
StyleRules Rules(const std::string& style) {
    if (style == "easy") return {0.55, true, false, false, false, false, false, false, 4};
    if (style == "normal") return {0.27, false, true, true, false, true, false, true, 2};
    return {0.16, false, true, true, true, true, true, true, 1};
}

// Waves are left out: the builder's wave comes out a few units longer than its distance, which
// inspect reports as drift. A jump or gap lands on a curve (or loop), which takes up the ramp's
// few extra units; a roll or bank straight after one would carry them on.
std::vector<Event> RoadEvents(const SongPlan& plan, const StyleRules& rules, Random& rng) {
    std::vector<Event> road;
    const double bar = plan.Seconds(4.0);
    Heading heading = Heading::Forward;
    bool afterJump = false;
    double jumpEnd = 0.0;
    road.push_back({std::string(RoadPointTag::Road_Reset), 0.0, 0.0, false, "intro"});
    for (std::size_t si = 0; si < plan.sections.size(); ++si) {
        const Section& sec = plan.sections[si];
        const std::string label = SectionName(sec.kind);
        const bool lastSection = si + 1 == plan.sections.size();
        for (int p = 0; p < sec.bars; p += 4) {
            const double t0 = plan.Seconds((sec.firstBar + p) * 4.0);
            // The phrase at bar 0 gets no shape: the reset pushed above already covers the song's
            // opening.
            if (sec.firstBar + p == 0) continue;

            std::vector<std::string> options;
            auto turns = [&] {
                // Right is not offered when already heading right, nor left when heading left. At
                // least one turn is therefore in the list whatever the heading, so the draw below
                // never faces an empty one.
                if (heading != Heading::Right) options.emplace_back(RoadPointTag::Road_TurnR);
                if (heading != Heading::Left) options.emplace_back(RoadPointTag::Road_TurnL);
            };
            turns();
            // The first phrase after a jump or gap has no straight option, so a shape is sure to
            // follow the ramp directly.
            if (afterJump) {
                if (rules.loops) options.emplace_back(RoadPointTag::Road_Ring360);
            } else {
                switch (sec.kind) {
                    case SectionKind::Verse:
                    case SectionKind::Bridge:
                        if (rules.banks) {
                            options.emplace_back(RoadPointTag::Road_Ang90L);
                            options.emplace_back(RoadPointTag::Road_Ang90R);
                        }
                        break;
                    case SectionKind::Chorus:
                        if (rules.rolls) options.emplace_back(RoadPointTag::Road_Ang360);
                        if (rules.loops) options.emplace_back(RoadPointTag::Road_Ring360);
                        break;
                    case SectionKind::Intro:
                    case SectionKind::Outro: break;
                }
                // Now and then a phrase runs straight.
                if (sec.kind == SectionKind::Outro || rng.Chance(0.2)) options.assign(1, std::string(RoadPointTag::Road_Reset));
            }
            const bool afterJumpHere = afterJump;
            afterJump = false;
            // Each option is equally likely. The draw depends on the list's order and size, so
            // adding an option changes the roads of existing songs.
            const std::string shape = options[rng.Below(static_cast<int>(options.size()))];
            if (shape == RoadPointTag::Road_Reset) continue;
            double length = bar;
            // A bank takes two bars and a loop one, with a floor in seconds for fast songs. At an
            // even 168 BPM a bar lasts about 1.43 s, so a loop is stretched to 2.0 s while a bank
            // keeps its 2.86 s. Both still end well inside the four-bar phrase.
            if (shape == RoadPointTag::Road_Ang90L || shape == RoadPointTag::Road_Ang90R) length = std::max(2.0 * bar, 1.8);
            if (shape == RoadPointTag::Road_Ring360) length = std::max(bar, 2.0);
            // After a jump the curve starts where the ramp ends, a beat before the phrase.
            const double from = afterJumpHere ? jumpEnd : t0;
            road.push_back({shape, from, t0 + length, true, label});
            // The reset at the shape's end keeps the road straight until the next phrase.
            road.push_back({std::string(RoadPointTag::Road_Reset), t0 + length, t0 + length, false, label});
            if (shape == RoadPointTag::Road_TurnR) heading = heading == Heading::Left ? Heading::Forward : Heading::Right;
            if (shape == RoadPointTag::Road_TurnL) heading = heading == Heading::Right ? Heading::Forward : Heading::Left;
        }
        // A jump (or, on harder songs, a gap) carries the runner into the next section.
        if (!lastSection && sec.kind != SectionKind::Intro && plan.sections[si + 1].kind != SectionKind::Outro) {
            // It lands a beat early so the next section's first beat is on solid road.
            jumpEnd = plan.Seconds((sec.firstBar + sec.bars) * 4.0 - 1.0);
            // Gaps lead out of choruses alone; verses and bridges end in a jump in every style.
            // The event is timed backwards from the landing: at an even 120 BPM, a section ending
            // at beat 48 lands on beat 47, 23.5 s, so a jump starts at 23.0 s and a gap at 23.05
            // s.
            const bool gap = rules.breaks && sec.kind == SectionKind::Chorus;
            const double len = gap ? 0.45 : 0.5;
            road.push_back({std::string(gap ? RoadPointTag::Road_Break : RoadPointTag::Road_Jump), jumpEnd - len,
                            jumpEnd, true, label});
            afterJump = true;
        }
    }
    road.push_back({std::string(RoadPointTag::Road_Reset), plan.LengthSeconds(), plan.LengthSeconds(), false, "end"});
    return road;
}

// Finds the section holding a beat. A beat on a boundary belongs to the later section: after a
// 4-bar intro, beat 16 is already the verse. A beat past the end gives the last section, so the
// plan needs at least one. The result refers into the plan, which lets TempoEvents compare
// sections by address.
const Section& SectionAt(const SongPlan& plan, double beat) {
    for (const Section& s : plan.sections)
        if (beat < (s.firstBar + s.bars) * 4.0) return s;
    return plan.sections.back();
}

// Gathers candidate beats from the intro, the lead and the phrase openings, sorts them by time and
// walks them once. An accepted tile blocks what follows until freeFrom, so of two candidates too
// close together the earlier one wins, even if the later one is accented.
std::vector<Event> TempoEvents(const SongPlan& plan, const StyleRules& rules, const std::vector<Event>& road) {
    struct Candidate {
        double beat, length;
        bool accent;
    };
    std::vector<Candidate> candidates;
    // The intro has no tune yet: tiles follow the kick.
    const Section& intro = plan.sections.front();
    if (intro.kind == SectionKind::Intro)
        for (int b = 4; b < intro.bars * 4; b += rules.introEvery) candidates.push_back({double(b), 0.0, false});
    for (const Note& n : plan.lead) candidates.push_back({n.beat, n.length, n.accent});
    // Every phrase opens on an accent (the crash at a section's start), tune or not.
    for (const Section& s : plan.sections) {
        if (s.kind == SectionKind::Intro) continue;
        for (int b = 0; b < s.bars; b += 4) {
            const double beat = (s.firstBar + b) * 4.0;
            bool found = false;
            // Marks a lead note already on the phrase's first beat instead of adding a second
            // candidate there. Otherwise a zero-length accent is added, which becomes a tap.
            for (Candidate& c : candidates)
                if (std::fabs(c.beat - beat) < 1e-9) c.accent = found = true;
            if (!found) candidates.push_back({beat, 0.0, true});
        }
    }
    // The walk below relies on rising beats, since freeFrom looks forward only.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.beat < b.beat; });

    // Keeps tiles 0.15 s clear of a gap on both sides: one from 19.55 to 20.0 s rules out times
    // between 19.40 and 20.15. Jumps are not tested here; KeepInReach passes them to the reach
    // check.
    auto inGap = [&](double t) {
        for (const Event& e : road)
            if (e.tag == RoadPointTag::Road_Break && t > e.start - 0.15 && t < e.end + 0.15) return true;
        return false;
    };

    std::vector<Event> tiles;
    double freeFrom = 0.0;
    const double lastTile = plan.LengthSeconds() - plan.Seconds(2.0);
    const Section* lastChorus = nullptr;
    for (const Section& s : plan.sections)
        if (s.kind == SectionKind::Chorus) lastChorus = &s;

    for (const Candidate& c : candidates) {
        const double t = plan.Seconds(c.beat);
        if (t < freeFrom - 1e-9 || t > lastTile || inGap(t)) continue;
        // Half-beat notes are dropped when the style wants whole beats; a note on beat 18.5 goes,
        // one on 18 stays.
        if (rules.beatsOnly && std::fabs(c.beat - std::round(c.beat)) > 1e-9) continue;
        const Section& sec = SectionAt(plan, c.beat);
        const std::string label = SectionName(sec.kind);
        const double inSection = c.beat - sec.firstBar * 4.0;
        const bool phraseStart = std::fmod(inSection, 16.0) < 1e-9;
        Event e{std::string(TempoTag::Tempo_n), t, t, false, label};

        // Length is tested before accent, so a long note that also opens a phrase becomes a hold
        // or trail and not a flash or strong tile. Bridge rhythms with two-beat notes run into
        // this often.
        if (c.length >= 2.0) {
            // A long note is held (or, in a chorus, ridden as a trail) until half a beat before it ends.
            // The hold lets go early enough that the next note's tile is not crowded out.
            e.end = plan.Seconds(c.beat + c.length) - std::max(plan.Seconds(0.5), rules.minGap + 0.05);
            // A hold under 0.3 s turns back into a tap. With two beats at 240 BPM and a gap of
            // 0.16 s, 0.5 s less 0.21 s leaves 0.29 s, so the tile is tapped.
            e.held = e.end - e.start >= 0.3;
            if (!e.held) e.end = e.start;
            if (e.held && rules.trails && sec.kind == SectionKind::Chorus) e.tag = std::string(TempoTag::Tempo_tr);
            // Skipping here leaves freeFrom untouched, so the dropped hold does not block the next
            // candidate.
            if (inGap(e.end)) continue;
        } else if (c.accent) {
            const bool prevFlash = !tiles.empty() && tiles.back().tag == TempoTag::Tempo_flash;
            // A chorus opens on a flash unless it would be the song's first tile or follow another
            // flash; it then falls through to the strong tile of an ordinary phrase start. The
            // last chorus gets its own tag where the style has both trails and loops.
            if (sec.kind == SectionKind::Chorus && inSection < 1e-9 && !tiles.empty() && !prevFlash) {
                e.tag = std::string(&sec == lastChorus && rules.trails && rules.loops ? TempoTag::Tempo_fff
                                                                                       : TempoTag::Tempo_flash);
            } else if (phraseStart) {
                e.tag = std::string(sec.kind == SectionKind::Chorus ? TempoTag::Tempo_sf : TempoTag::Tempo_p);
            } else if (!rules.beatsOnly) {
                e.tag = std::string(TempoTag::Tempo_f);
            }
        }
        tiles.push_back(e);
        // A flash throws the runner two lanes over; give them a moment before the next tile.
        const double rest = e.tag == TempoTag::Tempo_flash ? std::max(rules.minGap, 0.35) : rules.minGap;
        // Counted from the end, so a hold reserves its whole span plus the rest.
        freeFrom = e.end + rest;
    }
    return tiles;
}

// Drops the tiles the runner could not reach (as inspect judges them), and lets held tiles go
// before a jump's ramp stretch. Of a plain tile and a special one after it, the plain one goes.
void KeepInReach(std::vector<Event>& tiles, const std::vector<Event>& road) {
    TimeSpans jumps, breaks;
    for (const Event& e : road) {
        if (e.tag == RoadPointTag::Road_Jump) jumps.emplace_back(ChartMs(e.start), ChartMs(e.end));
        if (e.tag == RoadPointTag::Road_Break) breaks.emplace_back(ChartMs(e.start), ChartMs(e.end));
    }
    // One repair per pass, then everything is judged again, because removing a tile changes what
    // its neighbours have to reach. The limit is worked out afresh from the tiles left, so a chart
    // that loses nearly all of them also ends in the throw below.
    for (std::size_t guard = 0; guard <= 4 * tiles.size() + 4; ++guard) {
        MusicPointList list;
        // The list is rebuilt one to one from the tiles, which is what lets a reported index be
        // used on them directly.
        for (const Event& e : tiles) {
            MusicPoint p;
            p.tag = e.tag;
            p.startTime = static_cast<float>(ChartMs(e.start));
            p.endTime = static_cast<float>(ChartMs(e.end));
            p.longPress = e.held;
            list.push_back(std::move(p));
        }
        const std::vector<UnreachableTile> bad = UnreachableTiles(list, jumps, breaks);
        if (bad.empty()) return;
        const UnreachableTile& first = bad.front();
        const std::size_t i = first.index;
        // The tile survives as a tap at the same start; the next pass judges it again in that
        // form.
        if (first.kind == UnreachableTile::Kind::HeldAcrossRamp) {
            tiles[i].held = false;
            tiles[i].end = tiles[i].start;
            continue;
        }
        const bool plainBefore = i > 0 && tiles[i - 1].tag == TempoTag::Tempo_n && !tiles[i - 1].held;
        const bool special = tiles[i].tag != TempoTag::Tempo_n;
        // With a plain tap at i - 1 and an unreachable flash at i, the tap goes and the flash
        // stays. If both are special, or the complaint is of another kind, tile i itself goes.
        const std::size_t drop = first.kind == UnreachableTile::Kind::OutOfReach && special && plainBefore ? i - 1 : i;
        tiles.erase(tiles.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    throw std::runtime_error("content generator: tiles stay out of reach");
}

}  // namespace

nlohmann::ordered_json MakeChart(const SongPlan& plan) {
    const SongRecipe& recipe = *plan.recipe;
    const StyleRules rules = Rules(recipe.style);
    // Seeded from the recipe, so the same song gets the same road each time. RoadEvents is the one
    // step that draws from it.
    Random rng(recipe.seed * 2654435761u + 99u);
    const double bar = plan.Seconds(4.0);

    std::vector<Event> road = RoadEvents(plan, rules, rng);
    StraightenRoad(road, "content generator");
    std::vector<Event> tempo = TempoEvents(plan, rules, road);
    KeepInReach(tempo, road);

    std::vector<Event> scenery, action, switches;
    switches.push_back({std::string(ElseTag::Else_RoadOn), 0.0, 0.0, false, "intro"});
    bool afterRef = false, flown = false;
    const Section* flySection = nullptr;
    for (const Section& s : plan.sections)
        if (!flySection && s.kind == SectionKind::Bridge) flySection = &s;
    // A song without a bridge flies in its fourth section; for demo02 that is the second verse.
    if (!flySection && plan.sections.size() > 3) flySection = &plan.sections[3];
    int choruses = 0, totalChoruses = 0;
    for (const Section& s : plan.sections) totalChoruses += s.kind == SectionKind::Chorus;

    for (const Section& s : plan.sections) {
        const std::string label = SectionName(s.kind);
        double t = plan.Seconds(s.firstBar * 4.0);
        std::string tag;
        switch (s.kind) {
            case SectionKind::Intro:
            case SectionKind::Outro: tag = SceneTag::Sence_Ver; break;
            case SectionKind::Verse:
            case SectionKind::Bridge: tag = SceneTag::Sence_Pre; break;
            case SectionKind::Chorus:
                ++choruses;
                // Easy songs save the special stretch for the last chorus.
                tag = (recipe.style != "easy" || choruses == totalChoruses) ? SceneTag::Sence_Ref : SceneTag::Sence_Pre;
                break;
        }
        AddSceneryStretch(scenery, tag, t, bar, afterRef, label);

        if (&s == flySection && !flown) {
            // The flight lasts two bars at most and stops a bar before the section ends. A 4-bar
            // bridge gives min(2, 3) = 2 bars, a 2-bar one gives 1.
            const double end = t + std::min(2.0 * bar, plan.Seconds(s.bars * 4.0) - bar);
            action.push_back({"Act_Fly", t, end, true, label});
            // The road is away for the middle of the flight, returning a quarter bar before
            // landing: 1.5 bars out of a two-bar flight.
            if (rules.roadOff) {
                switches.push_back({std::string(ElseTag::Else_RoadOff), t + bar * 0.25, t + bar * 0.25, false, label});
                switches.push_back({std::string(ElseTag::Else_RoadOn), end - bar * 0.25, end - bar * 0.25, false, label});
            }
            flown = true;
        }
        if (s.kind == SectionKind::Outro) action.push_back({"Dance_State", t, t, false, label});
    }

    nlohmann::ordered_json root = ChartDocument(road, tempo, scenery, action, switches);

    // Inspects what the loader makes of the serialised text, not the events in memory, so a fault
    // in writing or reading the document shows up too. ChartText's indented dump differs from this
    // one in whitespace alone.
    const app::InspectReport report = app::InspectChart(*LoadChartText(root.dump(), recipe.id));
    if (!report.problems.empty())
        throw std::runtime_error("chart of " + recipe.id + " inspects with problems, first: " + report.problems.front());
    return root;
}

std::string ChartText(const SongPlan& plan) { return MakeChart(plan).dump(1) + "\n"; }

}  // namespace lumo::content
