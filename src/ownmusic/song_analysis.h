#pragma once

#include <string>
#include <vector>

namespace lumo::ownmusic {

// A note or hit the analysis heard start.
struct Onset {
    double time = 0.0;       // seconds
    float strength = 0.0f;   // the novelty peak, in standard deviations of the song's novelty
    double sustain = 0.0;    // seconds it rings on before it fades or the next onset comes
    bool accent = false;     // clearly louder than the onsets around it
};

// A stretch of the song whose texture and loudness stay alike.
struct SongSection {
    double start = 0.0;
    int level = 1;  // 0 quiet, 1 middle, 2 loud: the song's own loudness thirds
};

struct SongAnalysis {
    double seconds = 0.0;
    double bpm = 0.0;                 // from the beat grid, at the level a player taps along to
    double aubioBpm = 0.0;            // what aubio's own tracker said, for comparison
    std::vector<double> aubioBeats;   // and the beats it found, seconds
    std::vector<double> beats;        // the beat grid, seconds (with the song's drift)
    std::vector<double> downbeats;    // the first beat of every bar (four beats to the bar)
    std::vector<double> phrases;      // the first beat of every four-bar phrase
    std::vector<SongSection> sections;
    std::vector<Onset> onsets;
    double swing = 0.5;               // where the off-beat eighths fall within the beat (2/3: swung)
    double beatStrength = 0.0;        // the periodicity of the novelty at the beat's period, 0 to 1
};

// Onsets (aubio), the tempo and beat grid, downbeats, phrases, sections, sustained notes and
// accents of mono samples at kAnalysisRate. `name` goes into errors: silence, noise or anything
// with no steady pulse throws SongInputError "no beat found".
SongAnalysis AnalyseSong(const std::vector<float>& mono, const std::string& name);

}  // namespace lumo::ownmusic
