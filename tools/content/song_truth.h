#pragma once

#include <string>
#include <vector>

#include "content/song_plan.h"

namespace lumo::content {

// A note or drum hit as the synthesiser starts it.
struct TrueOnset {
    double time = 0.0;   // seconds
    std::string voice;   // "lead", "bass", "chord", "kick", "snare", "hat", "openHat", "crash"
    double strength = 0.0;  // the velocity it is played at, 0 to 1
};

// What a song really plays, read from the same plan the synthesiser plays, so the two never
// disagree: every onset, every beat at the level it is written (quarter notes) and its tempo.
struct SongTruth {
    double seconds = 0.0;
    double bpm = 0.0;                   // the tempo it keeps longest
    std::vector<std::pair<double, double>> tempi;  // (from seconds, bpm), in order
    std::vector<double> beats;
    std::vector<TrueOnset> onsets;      // in time order
};

SongTruth TruthOf(const SongPlan& plan);

// The truth as a JSON document: seconds, bpm, tempi [{from, bpm}], beats, onsets [{time, voice,
// strength}], times to the microsecond.
std::string TruthText(const SongTruth& truth);

// How well an analysis and the chart made from it match the truth.
struct QualityScores {
    double tilePrecision = 0.0;  // share of tiles within ±50 ms of an onset
    double beatF = 0.0;          // beat F-measure, ±70 ms
    double tempoError = 0.0;     // |bpm - true bpm| / true bpm
};

// The share of `tiles` (start times) within `tolerance` of an onset of the truth; 0 with no tile.
double TilePrecision(const std::vector<double>& tiles, const SongTruth& truth, double tolerance = 0.05);

// The MIREX beat F-measure: each found beat matched to at most one true beat and back, within
// ±`tolerance`; precision over the found beats, recall over the true ones.
double BeatFMeasure(const std::vector<double>& found, const std::vector<double>& truth, double tolerance = 0.07);

QualityScores Score(const std::vector<double>& tiles, const std::vector<double>& beats, double bpm, const SongTruth& truth);

}  // namespace lumo::content
