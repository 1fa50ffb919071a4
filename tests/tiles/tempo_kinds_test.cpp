/*
 * Checks how each kind of tile judges the runner, what a hit or a miss does to score, combo,
 * haptics and events, and when the tile leaves the road. A test typically lays one tile through
 * Only, sets the runner's sideways place in rider->x and the song clock in gc->MusicCurrentTime,
 * then calls CheckPos itself and reads the outcome from the tile, gc, tiles and the recorders.
 * Judging happens inside that call while recycling waits for a later Step, so the two are checked
 * apart. One step is 0.02 s.
 */
#include <array>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/tube_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/spline/spline_mesh.h"
#include "framework/core/event_listener.h"
#include "tile_fixture.h"
#include "tiles/tempo_common.h"
#include "tiles/tempo_fff.h"
#include "tiles/tempo_flash.h"
#include "tiles/tempo_tr.h"

namespace lumo::tiles_test {
namespace {

// Collects the tag carried by each PlayTempoAim event. The payload is dereferenced unchecked, so
// the event must hold a string. Tests declare the recorder before its listener, so that the
// listener is destroyed first.
struct AimRecorder final : framework::IHandleEvent {
    std::span<const framework::EventID> EventList() const override { return ids; }
    void HandleEvent(framework::EventID, const framework::EventData& data) override {
        tags.emplace_back(*data.AsString());
    }
    std::array<framework::EventID, 1> ids{framework::EventID::PlayTempoAim};
    std::vector<std::string> tags;
};

class TileKindTest : public TileTest {
protected:
    // One tile on the road and the run going.
    template <class T>
    T* Only(MusicPoint event) {
        // Tiles are laid on a fixed step, not by Start, and only when their time is less than four
        // seconds ahead, hence the Step before the tile is looked up.
        Start({std::move(event)});
        gc->GameStartFlag = true;
        Step();
        return Tile<T>(0);
    }
    static bool BodyShown(const TempoBase* tile) {
        // Looks at the renderer rather than the node's active state: a met tile hides its body at
        // once, while its node stays on the road until it is recycled.
        return tile->node()->Find("model")->GetComponent<engine::MeshRenderer>()->enabled();
    }
};

TEST_F(TileKindTest, SidewaysTestsAtTheirBoundaries) {
    struct Case {
        const char* tag;
        float offset;  // runner's distance from the tile's line
        bool met;
    };
    // Each limit is tried on both sides of its edge: Tempo_p is met below 1.5, a portal up to and
    // including 1.5, a trail below 1.2. Since 1.5 is exact in binary, a portal at -6 puts the
    // runner at exactly -4.5, and the inclusive edge is tested without rounding.
    const Case cases[] = {
        {"Tempo_p", 1.49f, true},     {"Tempo_p", -1.49f, true},    {"Tempo_p", 1.5f, false},
        {"Tempo_flash", 1.5f, true},  {"Tempo_flash", -1.5f, true}, {"Tempo_flash", 1.51f, false},
        {"Tempo_tr", 1.19f, true},    {"Tempo_tr", -1.19f, true},   {"Tempo_tr", 1.2f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " at " + std::to_string(c.offset));
        const std::string tag = c.tag;
        if (tag == "Tempo_p") {
            auto* tile = Only<TempoCommon>(Ev(tag, 1.0f));
            rider->x = tile->localPos.x + c.offset;
            tile->CheckPos();
            EXPECT_EQ(tile->HasGet, c.met);
            EXPECT_EQ(tile->IsMiss, !c.met);
        } else if (tag == "Tempo_flash") {
            auto* tile = Only<TempoFlash>(Ev(tag, 1.0f));
            // A portal tile has two lines, so the distance is taken from its first portal and not
            // from localPos.
            rider->x = tile->_flash1->localPosition().x + c.offset;
            tile->CheckPos();
            EXPECT_EQ(tile->HasGet, c.met);
            EXPECT_EQ(tile->IsMiss, !c.met);
        } else {
            auto* tile = Only<TempoTr>(Ev(tag, 1.0f, 2.0f, true));
            // A trail is judged against the song clock, so the clock is moved inside its hold of
            // 1.0 to 2.0 s before the check.
            gc->MusicCurrentTime = 1.3f;
            rider->x = tile->_offSetX + c.offset;
            tile->CheckPos();
            // HasGet turns true only when a trail is completed, so being on the line is read from
            // the rider effect instead.
            EXPECT_EQ(tile->_trParticle->activeSelf(), c.met);
            EXPECT_FALSE(tile->IsMiss) << "riding beside the line never fails the trail";
        }
    }
}

TEST_F(TileKindTest, SingleTileHitsAwardByKind) {
    struct Case {
        MusicPoint event;
        int score;
        bool effect;
        int pulses;
    };
    // The held Tempo_n is split at set-up: 0.3 s / 0.075 s gives four sub-tiles, and tile 0 is the
    // first of them. It scores the same 5 as a short Tempo_n but also plays the effect.
    const Case cases[] = {
        {Ev("Tempo_n", 1.0f), 5, false, 0},
        {Ev("Tempo_n", 1.0f, 1.3f, true), 5, true, 0},  // a sub-tile of a held tile
        {Ev("Tempo_p", 1.0f), 50, true, 0},
        {Ev("Tempo_f", 1.0f), 50, true, 0},
        {Ev("Tempo_sf", 1.0f), 100, true, 1},
    };
    AimRecorder aims;
    framework::EventListener listener(&aims, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.tag + (c.event.longPress ? " held" : ""));
        auto* tile = Only<TempoCommon>(c.event);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->node()->name(), c.event.tag + "0");
        gc->Score = 0;
        const int combo = gc->comboNum();
        // Pulses are compared as a difference, since one fixture serves all the cases and its
        // count runs on from case to case.
        const int pulses = haptics->pulses;
        aims.tags.clear();
        rider->x = tile->localPos.x;
        tile->CheckPos();
        EXPECT_EQ(gc->Score, c.score);
        EXPECT_EQ(gc->comboNum(), combo + 1);
        EXPECT_EQ(tile->particleSystem->isPlaying(), c.effect);
        EXPECT_EQ(haptics->pulses - pulses, c.pulses);
        EXPECT_EQ(aims.tags, std::vector<std::string>{c.event.tag});
        EXPECT_FALSE(BodyShown(tile));
        EXPECT_EQ(tiles->passedNum(), 1);
        // A second check on a tile already met must not pay again, even with the runner still on
        // its line.
        tile->CheckPos();
        EXPECT_EQ(gc->Score, c.score) << "met once only";
    }
}

TEST_F(TileKindTest, AMissedSingleTileBreaksTheComboAndLeavesAtTheNextStep) {
    auto* tile = Only<TempoCommon>(Ev("Tempo_p", 1.0f));
    // The combo is raised first, so that the miss has something to reset to 0.
    gc->SetCombo(1);
    gc->SetCombo(1);
    rider->x = tile->localPos.x + 3.0f;
    tile->CheckPos();
    EXPECT_TRUE(tile->IsMiss);
    EXPECT_EQ(gc->comboNum(), 0);
    EXPECT_EQ(gc->Score, 0);
    EXPECT_EQ(tiles->passedNum(), 1);
    EXPECT_NE(tiles->TileAt(0), nullptr);
    // A missed tile goes on the very next step, unlike a met one, which stays for a second.
    // CheckPos only marks it, so it is still on the road just before this.
    Step();
    EXPECT_EQ(tiles->TileAt(0), nullptr);
}

TEST_F(TileKindTest, PlacementOverJumpsAndTheBarrierOffer) {
    // 0.5 s is too early for the ramp's lane; 2.15 s lies over the jump.
    Start({Ev("Tempo_p", 0.5f), Ev("Tempo_p", 2.15f)},
          {Ev("Road_Reset", 0), Ev("Road_Jump", 2.0f, 2.5f, true), Ev("Road_Reset", kRoadSeconds)});
    Step();
    auto* ground = Tile<TempoCommon>(0);
    auto* air = Tile<TempoCommon>(1);
    ASSERT_TRUE(ground && air);
    EXPECT_EQ(ground->localPos, glm::vec3(TempoBase::offsetxArr[static_cast<std::size_t>(list()[0].roadNum)], 0, 0));
    EXPECT_EQ(ground->node()->Find("model")->localPosition().x, ground->localPos.x);
    EXPECT_EQ(ground->LocalPosX, ground->localPos.x);
    EXPECT_FLOAT_EQ(air->localPos.y, 50.0f) << "at the peak of a half-second jump";
    EXPECT_EQ(air->node()->Find("model")->localPosition().y, 50.0f);
    // The contact box rises with the body, its centre 0.8 above the tile's own height: 50 + 0.8.
    EXPECT_FLOAT_EQ(air->boxCollider->center().y, 50.8f);
    EXPECT_EQ(air->LocalPosX, road->jumpRoadList()[0].TempoX);
    ASSERT_EQ(barriers->offers.size(), 1u) << "only the tile on the road surface offers a barrier";
    EXPECT_EQ(barriers->offers[0].tile, ground->node());
    EXPECT_EQ(barriers->offers[0].x, ground->localPos.x);
    EXPECT_EQ(barriers->offers[0].number, 0);
}

TEST_F(TileKindTest, Tempo_fffIsJudgedOnceTheRunnerHasPassedIt) {
    auto* tile = Only<Tempo_fff>(Ev("Tempo_fff", 1.0f));
    ASSERT_NE(tile, nullptr);
    engine::Node* runner = gc->PlayerTransform.get();
    rider->x = tile->localPos.x;
    // Half a unit short of the tile along its forward direction: the runner is on the line, yet
    // nothing may be decided. Being exactly level with the tile, as set next, already counts as
    // having passed it.
    runner->SetPosition(tile->node()->position() - tile->node()->forward() * 0.5f);
    tile->CheckPos();
    EXPECT_FALSE(tile->HasGet || tile->IsMiss) << "still ahead of the runner";
    runner->SetPosition(tile->node()->position());
    tile->CheckPos();
    EXPECT_TRUE(tile->HasGet);
    EXPECT_EQ(gc->Score, 200);
    EXPECT_EQ(gc->comboNum(), 0) << "the combo is not changed";

    auto* missed = Only<Tempo_fff>(Ev("Tempo_fff", 1.0f));
    gc->SetCombo(1);
    // One unit past the tile, so it can be judged; 1.5 to the side is the first offset that
    // misses. The combo of 1 must survive, whereas a missed Tempo_p resets it.
    runner->SetPosition(missed->node()->position() + missed->node()->forward());
    rider->x = missed->localPos.x + 1.5f;
    missed->CheckPos();
    EXPECT_TRUE(missed->IsMiss);
    EXPECT_EQ(gc->comboNum(), 1);
    gc->MusicCurrentTime = 1.5f;
    Step();
    EXPECT_NE(tiles->TileAt(0), nullptr) << "stays visible until a second after its time";
    // The tile's time is 1.0 s, so at 2.0 s its second of staying visible is over.
    gc->MusicCurrentTime = 2.0f;
    Step();
    EXPECT_EQ(tiles->TileAt(0), nullptr);
}

TEST_F(TileKindTest, Tempo_fffScrollsItsTexture) {
    auto* tile = Only<Tempo_fff>(Ev("Tempo_fff", 1.0f));
    const float before = tile->uvOffsetY;
    // Six steps are 0.12 s, in which the texture moves by one ScrollStep. The 100 steps after that
    // check that the offset stays above -1 and at most 0 however long the tile scrolls.
    Step(6);
    EXPECT_NEAR(tile->uvOffsetY, before - Tempo_fff::ScrollStep, 1e-5f);
    EXPECT_EQ(tile->material->GetTextureOffset("_MainTex"), glm::vec2(0.0f, tile->uvOffsetY));
    Step(5 * 20);
    EXPECT_GT(tile->uvOffsetY, -1.0f);
    EXPECT_LE(tile->uvOffsetY, 0.0f);
}

TEST_F(TileKindTest, PortalsStandTwoLanesApartAndCarryTheRunnerAcross) {
    struct Case {
        int lane;
        float flash1, flash2;
        float runner, carriedTo;
    };
    // Lanes 0 to 3 lie at -6, -2, 2 and 6, so lanes 0 and 2 share one pair of portals and lanes 1
    // and 3 the other. In the third case the runner enters at -6.5, half a unit off the portal at
    // -6, and comes out at exactly 2: the offset is not carried over.
    const Case cases[] = {{2, -6.0f, 2.0f, 2.0f, -6.0f}, {1, -2.0f, 6.0f, -2.0f, 6.0f}, {0, -6.0f, 2.0f, -6.5f, 2.0f},
                          {3, -2.0f, 6.0f, 6.0f, -2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lane);
        auto* tile = Only<TempoFlash>(Ev("Tempo_flash", 1.0f));
        // Start gives the first tile lane 1 or 2, so the lane is forced here, and Initialization
        // has to run again to place the portals from it.
        tile->MusicPoint.roadNum = c.lane;
        tile->Initialization();
        EXPECT_EQ(tile->_flash1->localPosition().x, c.flash1);
        EXPECT_EQ(tile->_flash2->localPosition().x, c.flash2);
        gc->Score = 0;
        const int pulses = haptics->pulses;
        rider->flashTo.clear();
        rider->x = c.runner;
        tile->CheckPos();
        EXPECT_EQ(rider->flashTo, std::vector<float>{c.carriedTo});
        EXPECT_EQ(gc->Score, 100);
        EXPECT_EQ(haptics->pulses - pulses, 1);
        EXPECT_EQ(gc->comboNum(), 0);
    }
}

TEST_F(TileKindTest, TrailFollowsTheRiderPaysWhileShownAndCompletesAt99Percent) {
    AimRecorder aims;
    framework::EventListener listener(&aims, true);
    auto* trail = Only<TempoTr>(Ev("Tempo_tr", 1.0f, 2.0f, true));
    ASSERT_NE(trail, nullptr);
    engine::SplineMesh& mesh = *trail->_channel;
    // One point per 0.1 s from 1.0 to 1.9 s makes ten, and at 100 units a second they span z 100
    // to 190, the 90 units by which the clip fractions below are divided.
    EXPECT_EQ(trail->_tempoSplineComputer->spline().pointCount(), 10u);
    // The trail rides 1.6 above the road on its lane, from the road at 1.0 s to 1.9 s.
    const glm::vec3 first = trail->_tempoSplineComputer->Evaluate(0.0).position;
    EXPECT_NEAR(first.x, trail->_offSetX, 1e-3f);
    EXPECT_NEAR(first.y, 1.6f, 1e-3f);
    EXPECT_NEAR(first.z, 100.0f, 1e-2f);

    // Mounting at 1.3 s: the clip starts under the road point 0.02 s ahead (z 132 of 100 ... 190).
    gc->MusicCurrentTime = 1.3f;
    rider->x = trail->_offSetX;
    trail->CheckPos();
    EXPECT_NEAR(mesh.clipFrom(), 32.0 / 90.0, 1e-3);
    EXPECT_TRUE(trail->_trParticle->activeSelf());
    EXPECT_NEAR(trail->_trParticle->position().z, 132.0f, 0.05f);
    EXPECT_EQ(rider->actionTimes, std::vector<float>{1.0f});
    EXPECT_EQ(aims.tags, std::vector<std::string>{"Tempo_tr"});

    // Paid every 0.075 s (four fixed steps) while the rider effect shows.
    gc->Score = 0;
    // Forty steps at four per payment make ten payments of 10 points, each adding one to the
    // combo.
    Step(40);
    EXPECT_EQ(gc->Score, 100);
    EXPECT_EQ(gc->comboNum(), 10);

    // Off the line the payout stops and the trail keeps showing from where it was left.
    const double left = mesh.clipFrom();
    rider->x = trail->_offSetX + 1.2f;
    trail->CheckPos();
    EXPECT_FALSE(trail->_trParticle->activeSelf());
    // Twenty steps would bring five more payments, 50 points, if leaving the line did not stop
    // them.
    Step(20);
    EXPECT_EQ(gc->Score, 100);
    EXPECT_EQ(mesh.clipFrom(), left);

    // Back on the line the part passed meanwhile vanishes at once.
    gc->MusicCurrentTime = 1.7f;
    rider->x = trail->_offSetX;
    trail->CheckPos();
    // The clip follows the clock, not the last place ridden: 1.7 s plus 0.02 s is z 172, which is
    // 72 of the 90 units.
    EXPECT_NEAR(mesh.clipFrom(), 72.0 / 90.0, 1e-3);
    EXPECT_EQ(rider->actionTimes.size(), 1u) << "the action is handed over once";

    // Progress includes the same 0.02 s lead: 1.88 s gives 88 / 90, about 97.8 %, and 1.875 s on
    // the clock gives 89.5 / 90, about 99.4 %, which completes the trail.
    gc->MusicCurrentTime = 1.86f;  // 98 %
    trail->CheckPos();
    EXPECT_FALSE(trail->HasGet);
    gc->MusicCurrentTime = 1.875f;  // over 99 %
    trail->CheckPos();
    EXPECT_TRUE(trail->HasGet);
    EXPECT_FALSE(trail->_trParticle->activeSelf());
    EXPECT_FALSE(BodyShown(trail));
    EXPECT_EQ(tiles->passedNum(), 1);
    // 55 steps are 1.1 s, just over the second a completed trail stays.
    Step(55);
    EXPECT_EQ(tiles->TileAt(0), nullptr) << "recycled a second after completion";
}

TEST_F(TileKindTest, TrailLeftAfterItsEndGoesOnceTheRunnerIsPastIt) {
    auto* trail = Only<TempoTr>(Ev("Tempo_tr", 1.0f, 2.0f, true));
    Step(55);
    std::vector<engine::TubeCollider*> volumes;
    trail->_model->GetComponents(volumes);
    ASSERT_EQ(volumes.size(), 1u) << "the trail's volume is made a second after set-up";
    EXPECT_TRUE(volumes[0]->isTrigger());
    EXPECT_EQ(trail->_model->tag(), "TempoTr");

    gc->MusicCurrentTime = 1.5f;
    trail->CheckExitPos();
    EXPECT_FALSE(trail->IsMiss) << "left before its end: not failed";
    // Just past the hold's end at 2.0 s, leaving now fails the trail. The resolved count does not
    // move for it.
    gc->MusicCurrentTime = 2.01f;
    trail->CheckExitPos();
    EXPECT_TRUE(trail->IsMiss);
    EXPECT_EQ(tiles->passedNum(), 0);
    // The clock is set back to show that the failed trail waits for the runner to clear its last
    // road point, at 1.9 s, and is not recycled merely because it was marked.
    gc->MusicCurrentTime = 1.8f;
    gc->GameStartFlag = false;
    Step();
    EXPECT_NE(tiles->TileAt(0), nullptr) << "the runner is still over the trail";
    gc->MusicCurrentTime = 1.9f;
    Step();
    EXPECT_EQ(tiles->TileAt(0), nullptr);
    // The pointer still serves after recycling because the tile went back to its pool.
    // Initializing it again, as reuse would, must not add a second volume.
    trail->Initialization();
    Step(55);
    volumes.clear();
    trail->_model->GetComponents(volumes);
    EXPECT_EQ(volumes.size(), 1u) << "made once per pooled object";
}

}  // namespace
}  // namespace lumo::tiles_test
