/*
 * Checks that due road events are handled in list order, one a frame, by setting the music clock
 * by hand and reading the road's visibility and the count of handled events after each Step.
 */
#include "track/else_ctr.h"

#include <gtest/gtest.h>

#include "track/track_fixture.h"

namespace lumo {
namespace {

using test::Ev;

class ElseCtrTest : public test::TrackTest {};

TEST_F(ElseCtrTest, SwitchesTheRoadOneEventPerFrame) {
    auto* e = root->AddComponent<ElseCtr>();
    e->ElseTempoList = std::make_shared<MusicPointList>(
        MusicPointList{Ev("Else_RoadOff", 1), Ev("Else_RoadOn", 1), Ev("Else_Other", 1), Ev("Else_RoadOff", 5)});
    gc->MusicCurrentTime = 2;
    Step();
    EXPECT_TRUE(road->roadActive()) << "nothing before Init";
    EXPECT_EQ(e->currentNum(), 0);

    e->Init(gc);
    // (road shown after the frame, events handled so far)
    const std::vector<std::pair<bool, int>> frames = {{false, 1}, {true, 2}, {true, 3}, {true, 3}};
    for (std::size_t f = 0; f < frames.size(); ++f) {
        Step();
        EXPECT_EQ(road->roadActive(), frames[f].first) << "frame " << f;
        EXPECT_EQ(e->currentNum(), frames[f].second) << "frame " << f;
    }
    // Exactly the last event's start time, so the boundary itself counts as due.
    gc->MusicCurrentTime = 5;
    Step(2);
    EXPECT_FALSE(road->roadActive());
    EXPECT_EQ(e->currentNum(), 4);

    // Init starts the list over; with the clock still at 5, one frame handles the first event
    // again.
    e->Init(gc);
    EXPECT_EQ(e->currentNum(), 0);
    Step();
    EXPECT_EQ(e->currentNum(), 1);
}

TEST_F(ElseCtrTest, NeedsTheRoadBesideIt) {
    auto* e = engine::Node::Create("Lonely")->AddComponent<ElseCtr>();
    EXPECT_THROW(e->Init(gc), std::runtime_error);
}

}  // namespace
}  // namespace lumo
