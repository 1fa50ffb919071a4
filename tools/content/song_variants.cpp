/*
 * Builds altered versions of the catalogue's songs and writes their reference data, with audio on
 * request. VariantPlan composes the song, cuts it if asked and then changes its tempo and timing.
 * RenderVariant synthesises that plan and adds noise, which the plan itself does not hold.
 * WriteTruths takes truth and audio from one plan, so the two share their timing.
 */
#include "content/song_variants.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include "content/random.h"
#include "content/song_truth.h"
#include "content/synth.h"

namespace lumo::content {

const std::vector<SongVariant>& SongVariants() {
    // Values follow the field order of SongVariant: name, tempo scale, swing, change factor, noise
    // SNR.
    static const std::vector<SongVariant> variants{
        {"", 1.0, 0.5, 1.0, 0.0},
        {"slow", 0.8, 0.5, 1.0, 0.0},
        {"fast", 1.25, 0.5, 1.0, 0.0},
        {"swing", 1.0, 2.0 / 3.0, 1.0, 0.0},
        {"step", 1.0, 0.5, 1.05, 0.0},
        {"noise", 1.0, 0.5, 1.0, 20.0},
    };
    return variants;
}

std::string VariantId(const SongRecipe& recipe, const SongVariant& variant) {
    return variant.name.empty() ? recipe.id : recipe.id + "-" + variant.name;
}

namespace {

// Keeps what starts in [from, to) and moves it to begin at 0, so a note on the end bar line
// belongs to the next excerpt. Lengths stay as they are, and a note may ring past the cut.
template <class T>
void Cut(std::vector<T>& notes, double from, double to) {
    std::erase_if(notes, [&](const T& n) { return n.beat < from || n.beat >= to; });
    for (T& n : notes) n.beat -= from;
}

}  // namespace

SongPlan VariantPlan(const SongRecipe& recipe, const SongVariant& variant, int firstBar, int bars) {
    SongPlan plan = ComposeSong(recipe);
    if (bars > 0) {
        // The clamp needs a song of at least one bar, and leaves at least one bar to keep.
        firstBar = std::clamp(firstBar, 0, plan.totalBars - 1);
        bars = std::min(bars, plan.totalBars - firstBar);
        const double from = firstBar * 4.0, to = (firstBar + bars) * 4.0;
        Cut(plan.lead, from, to);
        Cut(plan.bass, from, to);
        Cut(plan.chords, from, to);
        Cut(plan.drums, from, to);
        std::vector<Section> kept;
        for (Section s : plan.sections) {
            // Intersects the section with the excerpt: bars 4 to 11 against an excerpt of 8 bars
            // from bar 8 keep 8 to 11, stored as 4 bars from 0. Sections outside give a >= b and
            // are dropped.
            const int a = std::max(s.firstBar, firstBar), b = std::min(s.firstBar + s.bars, firstBar + bars);
            if (a < b) kept.push_back({s.kind, a - firstBar, b - a});
        }
        plan.sections = std::move(kept);
        plan.totalBars = bars;
    }
    // Faster means shorter beats: 0.5 s at scale 1.25 becomes 0.4 s, or 120 bpm becomes 150.
    plan.secondsPerBeat /= variant.tempoScale;
    plan.timing.swing = variant.swing;
    if (variant.changeFactor != 1.0) {
        // Counted after the cut, so an excerpt changes tempo within itself: 40 bars change at bar
        // 16.
        plan.timing.changeBar = static_cast<int>(std::lround(0.4 * plan.totalBars));
        plan.timing.changeFactor = variant.changeFactor;
    }
    return plan;
}

std::vector<float> RenderVariant(const SongPlan& plan, const SongVariant& variant) {
    const std::vector<std::int16_t> pcm = RenderSong(plan);
    std::vector<float> out(pcm.size());
    double sq = 0.0;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        out[i] = static_cast<float>(pcm[i] / 32768.0);
        sq += static_cast<double>(out[i]) * out[i];
    }
    if (variant.noiseSnrDb > 0.0 && !out.empty()) {
        // White noise whose power is the song's (over its whole length) less the SNR.
        const double rms = std::sqrt(sq / static_cast<double>(out.size()));
        // 20 dB gives a tenth of the song's RMS.
        const double noiseRms = rms * std::pow(10.0, -variant.noiseSnrDb / 20.0);
        const double amp = noiseRms * std::sqrt(3.0);  // a uniform draw in [-a, a] has RMS a/sqrt(3)
        // Seeding from the recipe makes the noise the same on each run.
        Random rng(plan.recipe->seed * 977u + 5u);
        for (float& s : out) s = static_cast<float>(std::clamp(s + amp * (2.0 * rng.Unit() - 1.0), -1.0, 1.0));
    }
    return out;
}

namespace {

void WriteBytes(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A failed open also leaves the stream failed, so one check covers opening and writing.
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void WriteTruths(const std::filesystem::path& folder, bool audio, std::ostream* log) {
    std::filesystem::create_directories(folder);
    for (const SongRecipe& recipe : SongCatalog())
        for (const SongVariant& variant : SongVariants()) {
            const SongPlan plan = VariantPlan(recipe, variant);
            const std::string id = VariantId(recipe, variant);
            const std::string text = TruthText(TruthOf(plan));
            WriteBytes(folder / (id + ".truth.json"), text.data(), text.size());
            if (audio) {
                const std::vector<float> mono = RenderVariant(plan, variant);
                std::vector<std::int16_t> pcm(mono.size());
                // Reverses the division by 32768 in RenderVariant; a sample of 1.0 would become
                // 32768, one more than 16 bits hold, hence the clamp.
                for (std::size_t i = 0; i < mono.size(); ++i)
                    pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(mono[i] * 32768.0, -32768.0, 32767.0)));
                const std::vector<std::uint8_t> wav = WavBytes(pcm, kSynthRate);
                WriteBytes(folder / (id + ".wav"), wav.data(), wav.size());
            }
            if (log) *log << id << "  " << plan.LengthSeconds() << " s\n";
        }
}

}  // namespace lumo::content
