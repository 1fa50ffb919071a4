#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "content/song_plan.h"

namespace lumo::content {

// A bundled song played another way, to measure the analysis of players' own songs against what
// was really played (song_truth.h). Never part of the bundled content.
struct SongVariant {
    std::string name;          // "" for the song as bundled; else a suffix of its id
    double tempoScale = 1.0;   // the whole song faster (above 1) or slower
    double swing = 0.5;        // where the off-beat eighths fall within the beat
    double changeFactor = 1.0; // the tempo from 40 % of the song on, times this
    double noiseSnrDb = 0.0;   // white noise this far below the song's loudness; 0: none
};

// The song as bundled, then slower (x0.8), faster (x1.25), swung (off-beats at 2/3 of the beat),
// 5 % faster from 40 % of the song on, and with white noise at 20 dB SNR.
const std::vector<SongVariant>& SongVariants();

// "demo03" or "demo03-swing".
std::string VariantId(const SongRecipe& recipe, const SongVariant& variant);

// The plan of `recipe` played as `variant`; `firstBar` and `bars` cut an excerpt (bars 0: all),
// its notes moved to start at 0. The truth of the plan is what its audio plays.
SongPlan VariantPlan(const SongRecipe& recipe, const SongVariant& variant, int firstBar = 0, int bars = 0);

// The synthesised song with the variant's noise, as floats in [-1, 1] at kSynthRate.
std::vector<float> RenderVariant(const SongPlan& plan, const SongVariant& variant);

// Writes `<id>.truth.json` (song_truth.h) for every bundled song and variant into `folder`, and
// with `audio` its synthesised song as `<id>.wav` (mono 16-bit, kSynthRate). Never into the
// content tree: players get no answers. Progress lines go to `log` when it is not null.
void WriteTruths(const std::filesystem::path& folder, bool audio, std::ostream* log);

}  // namespace lumo::content
