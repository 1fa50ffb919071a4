#include "track/piece_window.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumo {
namespace {

// Steps a window along a clock and keeps what is standing as its callbacks report it.
struct Walk {
    PieceWindow window;
    std::set<std::size_t> standing;
    std::vector<std::string> log;

    void To(float clock) {
        window.Advance(
            clock,
            [&](std::size_t i) {
                EXPECT_TRUE(standing.insert(i).second) << "made twice: " << i;
                log.push_back("+" + std::to_string(i));
            },
            [&](std::size_t i) {
                EXPECT_EQ(standing.erase(i), 1u) << "let go without being made: " << i;
                log.push_back("-" + std::to_string(i));
            });
    }
};

TEST(PieceWindowTest, ObjectsStandExactlyWhileTheClockIsInTheirStretch) {
    // Out of order on purpose, with overlaps, a point-like stretch and one that is never reached.
    const std::vector<PieceWindow::Span> spans = {{5, 9}, {0, 2}, {1, 6}, {7, 7}, {100, 101}};
    Walk w;
    w.window.Reset(spans);
    for (float clock = -1.0f; clock <= 12.0f; clock += 0.25f) {
        w.To(clock);
        std::set<std::size_t> want;
        for (std::size_t i = 0; i < spans.size(); ++i)
            if (spans[i].from <= clock && clock <= spans[i].until) want.insert(i);
        EXPECT_EQ(w.standing, want) << "at " << clock;
        for (std::size_t i = 0; i < spans.size(); ++i) EXPECT_EQ(w.window.standing(i), want.contains(i)) << i;
        EXPECT_EQ(w.window.standingCount(), want.size());
    }
    // Made in the order their stretches begin.
    EXPECT_EQ(w.log.front(), "+1");
}

TEST(PieceWindowTest, AJumpOfTheClockSkipsStretchesAlreadyPast) {
    Walk w;
    w.window.Reset({{0, 1}, {2, 3}, {4, 10}});
    w.To(0.5f);
    w.To(5.0f);
    EXPECT_EQ(w.log, (std::vector<std::string>{"+0", "-0", "+2"})) << "the stretch from 2 to 3 was never reached";
}

TEST(PieceWindowTest, RestartLetsEverythingGoAndBeginsAgain) {
    Walk w;
    w.window.Reset({{0, 4}, {3, 8}, {6, 9}});
    w.To(7.0f);
    EXPECT_EQ(w.standing, (std::set<std::size_t>{1, 2}));
    w.window.Restart([&](std::size_t i) { w.standing.erase(i); });
    EXPECT_TRUE(w.standing.empty());
    EXPECT_EQ(w.window.standingCount(), 0u);
    w.To(0.0f);
    EXPECT_EQ(w.standing, (std::set<std::size_t>{0}));

    // A new road forgets the old one without letting anything go.
    w.window.Reset({{0, 1}});
    EXPECT_EQ(w.window.standingCount(), 0u);
    EXPECT_FALSE(w.window.standing(0));
    EXPECT_EQ(w.window.size(), 1u);
}

TEST(PieceWindowTest, MostStandingAtOnceCountsTouchingStretches) {
    struct Case {
        std::vector<PieceWindow::Span> spans;
        std::size_t most;
    };
    const Case cases[] = {
        {{}, 0},
        {{{0, 1}, {1.5f, 2}}, 1},
        {{{0, 2}, {1, 3}, {2, 4}}, 3},  // all three stand at 2
        {{{5, 9}, {0, 2}, {1, 6}, {7, 7}}, 2},
        {{{3, 1}, {0, 1}}, 1},  // a stretch that ends before it starts is never made
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PieceWindow::MostAtOnce(c.spans), c.most) << c.spans.size();
        PieceWindow w;
        w.Reset(c.spans);
        EXPECT_EQ(w.MostStanding(), c.most);
    }
}

}  // namespace
}  // namespace lumo
