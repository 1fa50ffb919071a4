// The truth of the demo songs: what the plan plays, through the same timing the synthesiser uses,
// and the scores measured against it.
#include "content/song_truth.h"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/song_catalog.h"
#include "content/song_variants.h"

namespace lumo::content {
namespace {

const SongVariant& Variant(const std::string& name) {
    for (const SongVariant& v : SongVariants())
        if (v.name == name) return v;
    throw std::invalid_argument(name);
}

// The timing a variant plays at: the bundled songs keep the exact plain product, a tempo scale
// moves every beat, a swing only the off-beats, a step only what follows it.
TEST(SongTruth, BeatsAndOnsetsFollowTheVariantsTiming) {
    const SongRecipe& recipe = *FindSong("demo03");  // 112 bpm
    const SongPlan plain = ComposeSong(recipe);
    const SongPlan bundled = VariantPlan(recipe, Variant(""));
    for (double beat : {0.0, 0.5, 3.25, 217.75}) EXPECT_EQ(bundled.Seconds(beat), beat * plain.secondsPerBeat);

    const SongTruth fast = TruthOf(VariantPlan(recipe, Variant("fast")));
    EXPECT_DOUBLE_EQ(fast.bpm, 140.0);
    EXPECT_NEAR(fast.beats[8], 8 * 60.0 / 140.0, 1e-9);
    EXPECT_NEAR(fast.seconds, TruthOf(plain).seconds / 1.25, 1e-9);

    const SongPlan swung = VariantPlan(recipe, Variant("swing"));
    const double spb = 60.0 / 112.0;
    EXPECT_NEAR(swung.Seconds(10.0), 10.0 * spb, 1e-9);
    EXPECT_NEAR(swung.Seconds(10.5), (10.0 + 2.0 / 3.0) * spb, 1e-9);
    EXPECT_NEAR(swung.Seconds(10.25), (10.0 + 1.0 / 3.0) * spb, 1e-9);
    EXPECT_NEAR(swung.Span(10.5, 0.5), spb / 3.0, 1e-9);  // the swung eighth is the short one

    const SongPlan stepped = VariantPlan(recipe, Variant("step"));
    const SongTruth step = TruthOf(stepped);
    const int change = stepped.timing.changeBar * 4;
    EXPECT_EQ(stepped.timing.changeBar, static_cast<int>(std::lround(0.4 * plain.totalBars)));
    EXPECT_NEAR(step.beats[static_cast<std::size_t>(change)] - step.beats[static_cast<std::size_t>(change - 1)], spb, 1e-9);
    EXPECT_NEAR(step.beats[static_cast<std::size_t>(change + 1)] - step.beats[static_cast<std::size_t>(change)], spb / 1.05, 1e-9);
    ASSERT_EQ(step.tempi.size(), 2u);
    EXPECT_NEAR(step.tempi[1].first, step.beats[static_cast<std::size_t>(change)], 1e-9);
    EXPECT_DOUBLE_EQ(step.bpm, 112.0 * 1.05);  // the tempo it keeps longest
}

// Every note and hit of the plan is an onset of the truth, in time order, and an excerpt starts
// at zero with the notes of its own bars only.
TEST(SongTruth, OnsetsAreEveryNoteOfThePlanInOrderAndExcerptsKeepTheirBars) {
    const SongRecipe& recipe = *FindSong("demo01");
    const SongPlan plan = ComposeSong(recipe);
    const SongTruth truth = TruthOf(plan);
    EXPECT_EQ(truth.onsets.size(), plan.lead.size() + plan.bass.size() + plan.chords.size() + plan.drums.size());
    EXPECT_TRUE(std::is_sorted(truth.onsets.begin(), truth.onsets.end(),
                               [](const TrueOnset& a, const TrueOnset& b) { return a.time < b.time; }));
    EXPECT_EQ(truth.beats.size(), static_cast<std::size_t>(plan.totalBars * 4));

    const SongPlan cut = VariantPlan(recipe, Variant(""), 4, 8);
    EXPECT_EQ(cut.totalBars, 8);
    ASSERT_FALSE(cut.lead.empty());
    for (const Note& n : cut.lead) {
        EXPECT_GE(n.beat, 0.0);
        EXPECT_LT(n.beat, 32.0);
    }
    const auto inBars = std::count_if(plan.lead.begin(), plan.lead.end(), [](const Note& n) { return n.beat >= 16.0 && n.beat < 48.0; });
    EXPECT_EQ(static_cast<std::ptrdiff_t>(cut.lead.size()), inBars);
    ASSERT_EQ(cut.sections.size(), 1u);  // the verse: bars 4 to 11
    EXPECT_EQ(cut.sections[0].kind, SectionKind::Verse);

    const nlohmann::json j = nlohmann::json::parse(TruthText(truth));
    EXPECT_EQ(j["onsets"].size(), truth.onsets.size());
    EXPECT_EQ(j["onsets"][0]["time"], 0.0);
    EXPECT_EQ(j["bpm"], 84.0);
}

// Noise at 20 dB: its power a hundredth of the song's.
TEST(SongTruth, NoiseVariantIsTwentyDecibelsBelowTheSong) {
    const SongRecipe& recipe = *FindSong("demo02");
    const SongPlan plan = VariantPlan(recipe, Variant(""), 8, 4);
    const std::vector<float> clean = RenderVariant(plan, Variant(""));
    const std::vector<float> noisy = RenderVariant(plan, Variant("noise"));
    ASSERT_EQ(clean.size(), noisy.size());
    double signal = 0.0, noise = 0.0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        signal += static_cast<double>(clean[i]) * clean[i];
        noise += (static_cast<double>(noisy[i]) - clean[i]) * (static_cast<double>(noisy[i]) - clean[i]);
    }
    EXPECT_NEAR(10.0 * std::log10(signal / noise), 20.0, 0.3);
}

TEST(SongTruth, ScoresMatchOneToOneWithinTheirWindows) {
    std::vector<double> truth;
    for (int i = 0; i < 40; ++i) truth.push_back(0.5 * i);
    struct Case {
        const char* what;
        std::vector<double> found;
        double f;
    };
    std::vector<double> doubled, halved, late, shifted;
    for (int i = 0; i < 80; ++i) doubled.push_back(0.25 * i);
    for (int i = 0; i < 20; ++i) halved.push_back(1.0 * i);
    for (double t : truth) late.push_back(t + 0.069);
    for (double t : truth) shifted.push_back(t + 0.08);
    const std::vector<Case> cases = {
        {"exact", truth, 1.0},
        {"within the window", late, 1.0},
        {"just outside it", shifted, 0.0},
        {"twice the tempo", doubled, 2.0 * 0.5 * 1.0 / 1.5},
        {"half the tempo", halved, 2.0 * 1.0 * 0.5 / 1.5},
        {"two beats found for one", {0.0, 0.01, 0.5}, 2.0 * (2.0 / 3.0) * (2.0 / 40.0) / (2.0 / 3.0 + 2.0 / 40.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(BeatFMeasure(c.found, truth), c.f, 1e-9);
    }

    SongTruth song;
    song.onsets = {{1.0, "kick", 1.0}, {2.0, "lead", 0.8}, {2.25, "hat", 0.3}};
    song.bpm = 120.0;
    EXPECT_DOUBLE_EQ(TilePrecision({1.04, 2.0, 2.21, 3.0}, song), 0.75);
    EXPECT_DOUBLE_EQ(TilePrecision({}, song), 0.0);
    const QualityScores s = Score({1.0}, {1.0}, 121.2, song);
    EXPECT_NEAR(s.tempoError, 0.01, 1e-12);
}

}  // namespace
}  // namespace lumo::content
