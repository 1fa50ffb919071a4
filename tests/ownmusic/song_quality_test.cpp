// The analysis measured against the truth of the demo songs: excerpts of each, as bundled and as
// variants (slower, faster, swung, a tempo step, noise). bench/ownmusic_bench.cpp scores the
// whole songs and prints the figures.
#include "ownmusic/song_quality.h"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

namespace lumo::ownmusic {
namespace {

TEST(SongQuality, DemoSongsAndTheirVariantsMeetTheGoals) {
    struct Case {
        const content::SongRecipe* recipe;
        const content::SongVariant* variant;
        test::Quality result;
    };
    std::vector<Case> cases;
    for (const content::SongRecipe& recipe : content::SongCatalog())
        for (const content::SongVariant& variant : content::SongVariants()) cases.push_back({&recipe, &variant, {}});
    // Each case stands alone (synthesis, analysis, three charts), so they share the cores.
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> pool;
    for (std::size_t w = 0; w < workers; ++w)
        pool.emplace_back([&, w] {
            for (std::size_t i = w; i < cases.size(); i += workers)
                cases[i].result = test::MeasureQuality(*cases[i].recipe, *cases[i].variant, 30.0);
        });
    for (std::thread& t : pool) t.join();

    for (const Case& c : cases) {
        const test::Quality& q = c.result;
        SCOPED_TRACE(q.id);
        EXPECT_GE(q.scores.tilePrecision, 0.95);
        EXPECT_GE(q.scores.beatF, 0.9);
        EXPECT_LE(q.scores.tempoError, 0.01) << q.bpm << " bpm found, " << q.trueBpm << " played";
    }
}

}  // namespace
}  // namespace lumo::ownmusic
