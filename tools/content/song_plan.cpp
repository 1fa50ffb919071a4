/*
 * Composes a song as notes and drum hits timed in beats, and converts beats to seconds.
 * ComposeSong lays the recipe's sections end to end, then walks them bar by bar, adding chords,
 * bass, drums and lead from one chord progression per section kind. The lead repeats a four-bar
 * motif made once for each of verse, chorus and bridge. All randomness comes from the recipe's
 * seed, so a recipe yields the same song each time, and changing the number or order of random
 * draws rewrites the melodies.
 */
#include "content/song_plan.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "content/random.h"

namespace lumo::content {

namespace {

using Slots = std::vector<std::pair<int, int>>;  // (start, length) in eighths within a bar

// Slots stay within the bar's eight eighths but need not fill it: the last pattern rests on eighth
// 2, and the fifth has no downbeat at all. Patterns are picked by index, so reordering them
// changes existing songs.
const std::vector<Slots>& BarRhythms() {
    static const std::vector<Slots> r{
        {{0, 2}, {2, 1}, {3, 1}, {4, 2}, {6, 2}},
        {{0, 1}, {1, 1}, {2, 2}, {4, 1}, {5, 1}, {6, 2}},
        {{0, 3}, {3, 1}, {4, 2}, {6, 2}},
        {{0, 2}, {2, 2}, {4, 2}, {6, 2}},
        {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 1}, {7, 1}},
        {{0, 2}, {3, 1}, {4, 1}, {5, 1}, {6, 2}},
    };
    return r;
}

// A phrase ends on a held note, which is where the chart lays its held and trail tiles.
const std::vector<Slots>& EndRhythms() {
    // The closing notes last six or eight eighths, three or four beats, which is over the two
    // beats the chart asks of a held tile.
    static const std::vector<Slots> r{{{0, 2}, {2, 6}}, {{0, 8}}, {{0, 1}, {1, 1}, {2, 6}}};
    return r;
}

const std::vector<Slots>& BridgeRhythms() {
    static const std::vector<Slots> r{{{0, 4}, {4, 4}}, {{0, 2}, {2, 2}, {4, 4}}, {{0, 3}, {3, 5}}};
    return r;
}

// One 4-bar phrase of melody: rhythm per bar and a scale step above the bar's chord root per note.
struct Motif {
    // Both arrays run in parallel: steps[bar][n] is the pitch of bars[bar][n].
    std::array<Slots, 4> bars;
    std::array<std::vector<int>, 4> steps;
};

// Builds a phrase with the rhythm a, b, a, ending. The kind's enum value goes into the seed, so a
// verse and a chorus of one song differ, and reordering SectionKind would change the tunes.
Motif MakeMotif(SectionKind kind, std::uint64_t seed) {
    Random rng(seed * 1000003u + static_cast<std::uint64_t>(kind) * 7919u + 17u);
    Motif m;
    const auto& pool = kind == SectionKind::Bridge ? BridgeRhythms() : BarRhythms();
    const Slots a = pool[rng.Below(static_cast<int>(pool.size()))];
    const Slots b = pool[rng.Below(static_cast<int>(pool.size()))];
    m.bars = {a, b, a, EndRhythms()[rng.Below(static_cast<int>(EndRhythms().size()))]};
    // This start matters when the first bar has no downbeat note; otherwise the first strong beat
    // replaces it.
    int step = 2 + rng.Below(3);
    for (int bar = 0; bar < 4; ++bar) {
        for (const auto& slot : m.bars[bar]) {
            // Eighths 0 and 4 are the first and third beats. They jump to the root, third, fifth
            // or octave of the chord.
            if (slot.first % 4 == 0) {
                // Strong beats sit on a chord tone.
                static constexpr int kChordTones[] = {0, 2, 4, 7};
                step = kChordTones[rng.Below(4)];
            } else {
                // Other notes move up to two scale steps from the previous one and are held within
                // -1 to 7: from 7, a move of +2 stays at 7.
                step += rng.Below(5) - 2;
                if (step < -1) step = -1;
                if (step > 7) step = 7;
            }
            m.steps[bar].push_back(step);
        }
    }
    // The phrase comes home: its held last note is the chord root.
    m.steps[3].back() = 0;
    return m;
}

// The scale is in semitones above the tonic. Degrees count from 0, so the major verse's 0, 5, 3, 4
// is I, vi, IV, V. Each progression needs four entries, and each section kind needs a progression,
// or the lookup in ComposeSong throws.
struct Harmony {
    std::vector<int> scale;
    std::map<SectionKind, std::vector<int>> progressions;  // scale degree of each bar's chord
};

Harmony MakeHarmony(bool minor) {
    using K = SectionKind;
    if (minor) {
        return {{0, 2, 3, 5, 7, 8, 10},
                {{K::Intro, {0, 5, 0, 6}}, {K::Verse, {0, 5, 2, 6}}, {K::Chorus, {5, 6, 0, 4}},
                 {K::Bridge, {3, 6, 2, 5}}, {K::Outro, {5, 6, 0, 0}}}};
    }
    return {{0, 2, 4, 5, 7, 9, 11},
            {{K::Intro, {0, 3, 0, 4}}, {K::Verse, {0, 5, 3, 4}}, {K::Chorus, {3, 4, 0, 5}},
             {K::Bridge, {1, 4, 2, 5}}, {K::Outro, {3, 4, 0, 0}}}};
}

// Rounds down for negative a, with b positive, where C++ division rounds towards zero: -1 over 7
// gives -1, not 0. Without that, a degree of -1 would index the scale at -1.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

double SongPlan::TimedSeconds(double beat) const {
    // Swing: the first half of each beat stretched to `swing`, the second squeezed into the rest.
    const double whole = std::floor(beat), f = beat - whole;
    const double s = timing.swing;
    // Whole beats stay where they are; just the points between them move. With a swing of 0.6,
    // beat 2.5 goes to 2.6 and 2.25 to 2.3, while 0.5 leaves the time even.
    const double swung = whole + (f < 0.5 ? f * 2.0 * s : s + (f - 0.5) * 2.0 * (1.0 - s));
    // A negative change bar means one tempo throughout.
    if (timing.changeBar < 0) return swung * secondsPerBeat;
    const double change = timing.changeBar * 4.0;
    if (swung <= change) return swung * secondsPerBeat;
    // Beats after the change are shortened by the factor. With a change at bar 8, 0.5 s per beat
    // and a factor of 1.25, beat 40 falls at 16 + 8 * 0.5 / 1.25 = 19.2 s.
    return change * secondsPerBeat + (swung - change) * secondsPerBeat / timing.changeFactor;
}

SongPlan ComposeSong(const SongRecipe& recipe) {
    SongPlan plan;
    // The plan keeps a pointer, so the recipe must outlive it; MakeChart reads the style, seed and
    // id through it.
    plan.recipe = &recipe;
    plan.secondsPerBeat = 60.0 / recipe.bpm;
    for (const SectionRecipe& s : recipe.form) {
        // The running total serves as the section's first bar before its own length is added:
        // forms of 4, 8 and 8 bars start at 0, 4 and 12.
        plan.sections.push_back({s.kind, plan.totalBars, s.bars});
        plan.totalBars += s.bars;
    }

    const Harmony harmony = MakeHarmony(recipe.minor);
    // Turns a scale degree into a MIDI note, carrying degrees outside 0 to 6 into other octaves.
    // In major on root 60, degree 9 in octave 0 is one octave up at scale position 2: 60 + 12 + 4
    // = 76.
    auto note = [&](int degree, int octave) {
        const int oct = FloorDiv(degree, 7);
        const int inScale = degree - oct * 7;
        return recipe.rootNote + 12 * (octave + oct) + harmony.scale[inScale];
    };

    std::map<SectionKind, Motif> motifs;
    for (SectionKind k : {SectionKind::Verse, SectionKind::Chorus, SectionKind::Bridge})
        motifs[k] = MakeMotif(k, recipe.seed);

    // Drives just the small loudness variation of the lead, apart from the motifs' generators.
    Random rng(recipe.seed ^ 0x5EEDull);
    const int lastBar = plan.totalBars - 1;
    for (std::size_t si = 0; si < plan.sections.size(); ++si) {
        const Section& sec = plan.sections[si];
        const std::vector<int>& prog = harmony.progressions.at(sec.kind);
        for (int b = 0; b < sec.bars; ++b) {
            const int bar = sec.firstBar + b;
            const double t0 = bar * 4.0;
            const int chord = prog[b % 4];
            const bool finalBar = bar == lastBar;

            // Chords: a triad held through the bar.
            for (int v = 0; v < 3; ++v)
                plan.chords.push_back({t0, 4.0, note(chord + 2 * v, 0), 0.45f, false});

            // Bass.
            const int root = note(chord, -2);
            const int fifth = note(chord + 4, -2);
            if (finalBar || sec.kind == SectionKind::Intro || sec.kind == SectionKind::Outro) {
                plan.bass.push_back({t0, 4.0, root, 0.8f, false});
            } else if (sec.kind == SectionKind::Chorus) {
                // Eighths that stop slightly short of each other, with the fourth and eighth an
                // octave up.
                for (int e = 0; e < 8; ++e)
                    plan.bass.push_back({t0 + e * 0.5, 0.45, e % 4 == 3 ? root + 12 : root, e % 2 ? 0.6f : 0.85f, false});
            } else if (sec.kind == SectionKind::Bridge) {
                plan.bass.push_back({t0, 2.0, root, 0.8f, false});
                plan.bass.push_back({t0 + 2.0, 2.0, fifth, 0.7f, false});
            } else {
                const int line[4] = {root, root, fifth, root};
                for (int q = 0; q < 4; ++q) plan.bass.push_back({t0 + q, 0.9, line[q], 0.8f, false});
            }

            // Drums.
            if (b == 0 && si > 0) plan.drums.push_back({t0, Drum::Crash, 0.9f});
            // The last bar is one held hit. The continue skips the lead as well.
            if (finalBar) {
                plan.drums.push_back({t0, Drum::Kick, 1.0f});
                plan.drums.push_back({t0, Drum::Crash, 1.0f});
                continue;
            }
            switch (sec.kind) {
                case SectionKind::Intro:
                    plan.drums.push_back({t0, Drum::Kick, 0.9f});
                    // The kick thickens halfway: in a 4-bar intro, bars 0 and 1 have it on the
                    // downbeat and bars 2 and 3 on all four beats.
                    if (b >= sec.bars / 2)
                        for (int q = 1; q < 4; ++q) plan.drums.push_back({t0 + q, Drum::Kick, 0.8f});
                    for (int e = 0; e < 8; ++e) plan.drums.push_back({t0 + e * 0.5, Drum::Hat, e % 2 ? 0.35f : 0.5f});
                    break;
                case SectionKind::Verse:
                    plan.drums.push_back({t0, Drum::Kick, 1.0f});
                    plan.drums.push_back({t0 + 2.0, Drum::Kick, 0.9f});
                    plan.drums.push_back({t0 + 2.5, Drum::Kick, 0.7f});
                    plan.drums.push_back({t0 + 1.0, Drum::Snare, 0.85f});
                    plan.drums.push_back({t0 + 3.0, Drum::Snare, 0.85f});
                    for (int e = 0; e < 8; ++e) plan.drums.push_back({t0 + e * 0.5, Drum::Hat, e % 2 ? 0.3f : 0.5f});
                    break;
                case SectionKind::Chorus:
                    for (int q = 0; q < 4; ++q) plan.drums.push_back({t0 + q, Drum::Kick, 1.0f});
                    plan.drums.push_back({t0 + 1.0, Drum::Snare, 0.95f});
                    plan.drums.push_back({t0 + 3.0, Drum::Snare, 0.95f});
                    for (int q = 0; q < 4; ++q) plan.drums.push_back({t0 + q + 0.5, Drum::OpenHat, 0.45f});
                    // Every fourth bar ends in a sixteenth-note snare fill that grows from 0.40 to
                    // 0.76.
                    if (b % 4 == 3) {
                        for (int s = 0; s < 4; ++s) plan.drums.push_back({t0 + 3.0 + s * 0.25, Drum::Snare, 0.4f + 0.12f * s});
                    }
                    break;
                case SectionKind::Bridge:
                    plan.drums.push_back({t0, Drum::Kick, 0.9f});
                    plan.drums.push_back({t0 + 2.0, Drum::Snare, 0.8f});
                    for (int q = 0; q < 4; ++q) plan.drums.push_back({t0 + q, Drum::Hat, 0.4f});
                    break;
                case SectionKind::Outro:
                    plan.drums.push_back({t0, Drum::Kick, 0.9f});
                    plan.drums.push_back({t0 + 2.0, Drum::Kick, 0.8f});
                    for (int q = 0; q < 4; ++q) plan.drums.push_back({t0 + q + 0.5, Drum::Hat, 0.35f});
                    break;
            }

            // Lead: the section's motif, phrase by phrase; the outro hums the chorus once more.
            SectionKind motifKind = sec.kind;
            if (sec.kind == SectionKind::Outro) motifKind = SectionKind::Chorus;
            if (sec.kind == SectionKind::Intro) continue;
            if (sec.kind == SectionKind::Outro && b >= 2) continue;
            const Motif& m = motifs.at(motifKind);
            // The outro's two lead bars map to bars 2 and 3 of the chorus motif, so it plays the
            // closing half, ending on the chord root.
            const int pb = sec.kind == SectionKind::Outro ? b + 2 : b % 4;
            // True for bars 4 to 7 of an 8-bar section. Bar 7 is still left unraised below, so the
            // answer also ends on the chord root.
            const bool lastPhraseOfSection = b >= sec.bars - 4;
            for (std::size_t n = 0; n < m.bars[pb].size(); ++n) {
                const auto& [start, len] = m.bars[pb][n];
                int step = m.steps[pb][n];
                // The second phrase of a section answers the first a third higher.
                if (sec.bars > 4 && lastPhraseOfSection && pb != 3) step += 2;
                const bool downbeat = start == 0;
                float vel = downbeat ? 0.9f : (start % 2 == 0 ? 0.75f : 0.6f);
                vel += static_cast<float>(rng.Range(-0.05, 0.05));
                // Marks downbeats in the first and third bars of a phrase, which the chart turns
                // into special tiles. A motif bar without a downbeat has none; TempoEvents adds
                // its own accent at phrase starts.
                const bool accent = downbeat && (pb == 0 || pb == 2);
                plan.lead.push_back({t0 + start * 0.5, len * 0.5, note(chord + step, 1), vel, accent});
            }
        }
    }
    return plan;
}

}  // namespace lumo::content
