/*
 * Derives the reference answer from a song plan, writes it as JSON and grades an analysis against
 * it. TruthOf turns beats into seconds through the plan's own clock, so its timing reaches onsets,
 * beats and tempo changes alike. Score combines the two measures with the relative tempo error.
 * TilePrecision relies on the time order TruthOf gives the onsets, while BeatFMeasure sorts copies
 * of both its lists.
 */
#include "content/song_truth.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace lumo::content {

namespace {

const char* DrumName(Drum d) {
    switch (d) {
        case Drum::Kick: return "kick";
        case Drum::Snare: return "snare";
        case Drum::Hat: return "hat";
        case Drum::OpenHat: return "openHat";
        case Drum::Crash: return "crash";
    }
    return "?";
}

double Micro(double t) { return std::round(t * 1e6) / 1e6; }

}  // namespace

SongTruth TruthOf(const SongPlan& plan) {
    SongTruth t;
    t.seconds = plan.LengthSeconds();
    const auto add = [&](const std::vector<Note>& notes, const char* voice) {
        for (const Note& n : notes) t.onsets.push_back({plan.Seconds(n.beat), voice, n.velocity});
    };
    add(plan.lead, "lead");
    add(plan.bass, "bass");
    add(plan.chords, "chord");
    for (const DrumHit& h : plan.drums) t.onsets.push_back({plan.Seconds(h.beat), DrumName(h.drum), h.velocity});
    // Voices were appended one after another, so they must be merged by time for the binary search
    // in TilePrecision. The stable sort keeps lead, bass, chord, drums order for equal times,
    // which keeps the JSON repeatable.
    std::stable_sort(t.onsets.begin(), t.onsets.end(), [](const TrueOnset& a, const TrueOnset& b) { return a.time < b.time; });

    for (int b = 0; b < plan.totalBars * 4; ++b) t.beats.push_back(plan.Seconds(b));
    const double first = 60.0 / plan.secondsPerBeat;
    t.tempi.push_back({0.0, first});
    t.bpm = first;
    // A change at or after the last bar would never be heard, so it adds no second tempo.
    if (plan.timing.changeBar >= 0 && plan.timing.changeBar < plan.totalBars) {
        const double second = first * plan.timing.changeFactor;
        t.tempi.push_back({plan.Seconds(plan.timing.changeBar * 4.0), second});
        // Longest is counted in bars: with 40 bars and a change at bar 16, 24 bars follow it, so
        // 120 bpm with factor 1.05 reports 126. An even split keeps the first tempo.
        if (plan.timing.changeBar * 2 < plan.totalBars) t.bpm = second;
    }
    return t;
}

std::string TruthText(const SongTruth& truth) {
    // The ordered type writes keys in the order they are inserted here.
    nlohmann::ordered_json j;
    j["seconds"] = Micro(truth.seconds);
    j["bpm"] = Micro(truth.bpm);
    j["tempi"] = nlohmann::ordered_json::array();
    for (const auto& [from, bpm] : truth.tempi) j["tempi"].push_back({{"from", Micro(from)}, {"bpm", Micro(bpm)}});
    j["beats"] = nlohmann::ordered_json::array();
    for (double b : truth.beats) j["beats"].push_back(Micro(b));
    j["onsets"] = nlohmann::ordered_json::array();
    for (const TrueOnset& o : truth.onsets)
        j["onsets"].push_back({{"time", Micro(o.time)}, {"voice", o.voice}, {"strength", std::round(o.strength * 1e3) / 1e3}});
    return j.dump(1) + "\n";
}

double TilePrecision(const std::vector<double>& tiles, const SongTruth& truth, double tolerance) {
    if (tiles.empty()) return 0.0;
    std::vector<double> onsets;
    for (const TrueOnset& o : truth.onsets) onsets.push_back(o.time);
    std::size_t near = 0;
    for (double t : tiles) {
        // Finds the first onset not before the window; if that one lies past the window's end, no
        // onset is inside. Several tiles may count the same onset.
        const auto it = std::lower_bound(onsets.begin(), onsets.end(), t - tolerance);
        if (it != onsets.end() && *it <= t + tolerance) ++near;
    }
    return static_cast<double>(near) / static_cast<double>(tiles.size());
}

double BeatFMeasure(const std::vector<double>& found, const std::vector<double>& truth, double tolerance) {
    if (found.empty() || truth.empty()) return 0.0;
    std::vector<double> a = found, b = truth;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // Both lists in order: each found beat takes the earliest true beat still free within reach.
    // True beats are further apart than twice the window, so this matching is the largest one.
    std::size_t hits = 0, j = 0;
    for (double t : a) {
        while (j < b.size() && b[j] < t - tolerance) ++j;
        if (j < b.size() && b[j] <= t + tolerance) {
            ++hits;
            // A matched beat is used up: found 1.00 and 1.02 against true 1.00 and 2.00 give one
            // hit, so precision, recall and F are all 0.5.
            ++j;
        }
    }
    const double p = static_cast<double>(hits) / static_cast<double>(a.size());
    const double r = static_cast<double>(hits) / static_cast<double>(b.size());
    // Without a hit both shares are 0, and the guard avoids 0/0.
    return p + r > 0.0 ? 2.0 * p * r / (p + r) : 0.0;
}

QualityScores Score(const std::vector<double>& tiles, const std::vector<double>& beats, double bpm, const SongTruth& truth) {
    QualityScores s;
    s.tilePrecision = TilePrecision(tiles, truth);
    s.beatF = BeatFMeasure(beats, truth.beats);
    s.tempoError = truth.bpm > 0.0 ? std::fabs(bpm - truth.bpm) / truth.bpm : 1.0;
    return s;
}

}  // namespace lumo::content
