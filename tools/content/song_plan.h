#pragma once

#include <vector>

#include "content/song_catalog.h"

namespace lumo::content {

// A note of one instrument. Times are in beats from the start of the song.
struct Note {
    double beat = 0.0;
    double length = 1.0;  // beats
    int pitch = 60;       // MIDI note
    float velocity = 0.8f;
    bool accent = false;
};

enum class Drum { Kick, Snare, Hat, OpenHat, Crash };

struct DrumHit {
    double beat = 0.0;
    Drum drum = Drum::Kick;
    float velocity = 0.8f;
};

struct Section {
    SectionKind kind;
    int firstBar = 0;
    int bars = 0;
};

// How beats become seconds. The bundled songs keep one tempo and straight eighths; the variants
// that measure the analysis (song_variants.h) swing their off-beats or change tempo at a bar.
struct Timing {
    double swing = 0.5;         // where an off-beat eighth falls within its beat (0.5: straight)
    int changeBar = -1;         // from this bar on the tempo is `changeFactor` times faster; -1 never
    double changeFactor = 1.0;

    bool Plain() const { return swing == 0.5 && changeBar < 0; }
};

// Everything the song holds, as the synthesizer plays it and the chart maker reads it.
struct SongPlan {
    const SongRecipe* recipe = nullptr;
    double secondsPerBeat = 0.5;
    int totalBars = 0;
    std::vector<Section> sections;
    std::vector<Note> lead, bass, chords;  // chords: one note per voice
    std::vector<DrumHit> drums;
    Timing timing;

    // A plain timing keeps the plain product, so the bundled songs stay exactly what they were.
    double Seconds(double beat) const { return timing.Plain() ? beat * secondsPerBeat : TimedSeconds(beat); }
    // The seconds a note of `length` beats from `beat` lasts.
    double Span(double beat, double length) const {
        return timing.Plain() ? length * secondsPerBeat : TimedSeconds(beat + length) - TimedSeconds(beat);
    }
    double TimedSeconds(double beat) const;
    // The end of the last bar: the song's length and the end of the run.
    double LengthSeconds() const { return Seconds(totalBars * 4.0); }
};

// Writes the song from its recipe; the same recipe always gives the same plan.
SongPlan ComposeSong(const SongRecipe& recipe);

}  // namespace lumo::content
