/*
 * Drives the scenery controller through whole runs and checks what it places and announces. A test
 * hands Start a list of timed events, which Init turns into sample positions along the road. At
 * then sets the run clock and steps frames, and the test reads back the placed objects, their pool
 * and the logged notices. Two times are in play: the run clock, which moves only when a test sets
 * it, and frame time, which passes with each Step. Expected positions rest on the base fixture's
 * straight road, where song time t lies at z = 100 t and the run ends at 20 s.
 */
#include "track/scene_ctr.h"

#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "framework/core/event_center.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "track/scenes_tempo.h"
#include "track/track_fixture.h"

namespace lumo {
namespace {

using framework::EventCenter;
using framework::EventData;
using framework::EventID;
using test::Ev;

using Notice = std::pair<EventID, std::optional<int>>;
using Notices = std::vector<Notice>;

// Writes down every scenery notice, in order.
class NoticeLog final : public framework::IHandleEvent {
public:
    // The listener is declared last, so the event list and the log already exist when it is handed
    // this object, and it is destroyed before them.
    NoticeLog() : listener(this, true) {}
    std::span<const EventID> EventList() const override { return events; }
    void HandleEvent(EventID id, const EventData& data) override {
        // A notice without an integer is kept as nullopt, so it can't be mistaken for one that
        // carries 0.
        seen.emplace_back(id, data.AsInt() ? std::optional<int>(*data.AsInt()) : std::nullopt);
    }
    // Emptying the log on each read means a check sees only the notices sent since the previous
    // one.
    Notices Take() { return std::exchange(seen, {}); }

    std::vector<EventID> events = {EventID::ChangeRoadMaterial, EventID::StartChangeRoadColor,
                                   EventID::EndChangeRoadColor, EventID::StartSence_Ref, EventID::EndSence_Ref};
    Notices seen;
    framework::EventListener listener;
};

const Notices kEndLook = {{EventID::ChangeRoadMaterial, 0}, {EventID::EndChangeRoadColor, std::nullopt},
                          {EventID::EndSence_Ref, std::nullopt}};
const Notices kStartLook = {{EventID::ChangeRoadMaterial, 1}, {EventID::StartChangeRoadColor, std::nullopt},
                            {EventID::StartSence_Ref, std::nullopt}};

class SceneryTest : public test::TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();  // loads the game's templates too
        log = std::make_unique<NoticeLog>();
    }
    void TearDown() override {
        // The log's listener goes before the base class tears the engine down.
        log.reset();
        TrackTest::TearDown();
    }
    // Each call adds another controller to the same node, and earlier ones stay. Init writes end
    // times into the shared list, so tests can read them back through ScenePointList.
    SceneCtr& Start(MusicPointList events) {
        auto* s = root->AddComponent<SceneCtr>();
        s->ScenePointList = std::make_shared<MusicPointList>(std::move(events));
        s->Init(gc);
        return *s;
    }
    // With more than one frame the clock stands still while frame time goes on.
    void At(float clock, int frames = 1) {
        gc->MusicCurrentTime = clock;
        Step(frames);
    }
    // The list is in order of placing and keeps an entry after its object has gone back to the
    // pool, so a reused object can appear under two indices. Its size counts placings, not what
    // stands now.
    static ScenesTempo& Obj(const SceneCtr& s, std::size_t i) { return *s.sceneTempoList().at(i).get(); }

    std::unique_ptr<NoticeLog> log;
};

TEST_F(SceneryTest, PositionsEveryStepOfPreStretches) {
    struct Case {
        MusicPointList events;
        std::vector<float> times;
    };
    // Only whole steps of 0.8 s count: 2.0 s holds two, since a third would end at 2.4 s, while
    // 2.4 s holds exactly three. In the third case 3.3 to 5.7 s gives three and 16 to 20 s gives
    // five.
    const std::vector<Case> cases = {
        {{Ev("Sence_Pre", 0), Ev("Sence_Ver", 2.0f)}, {0, 0.8f}},
        {{Ev("Sence_Pre", 0), Ev("Sence_Ver", 2.4f)}, {0, 0.8f, 1.6f}},
        // The last stretch runs to the end of the run; other tags place nothing.
        {{Ev("Sence_Ver", 1), Ev("Sence_Pre", 3.3f), Ev("Sence_Ref", 5.7f), Ev("Sence_Tra", 14), Ev("Sence_Pre", 16)},
         {3.3f, 4.1f, 4.9f, 16, 16.8f, 17.6f, 18.4f, 19.2f}},
        {{Ev("Sence_Pre", 5), Ev("Sence_Ver", 5.7f)}, {}},  // shorter than one step
    };
    for (const auto& c : cases) {
        SceneCtr& s = Start(c.events);
        const auto& samples = s.sceneTempoSampleList();
        ASSERT_EQ(samples.size(), c.times.size()) << "case starting " << c.events[0].tag;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_NEAR(samples[i].position.z, c.times[i] * 100.0f, 1e-2f);
            EXPECT_NEAR(samples[i].percent * road->MusicTime, c.times[i], 1e-4);
        }
    }
}

TEST_F(SceneryTest, OnlyTheFirstSpecialStretchAsksForThePipe) {
    SceneCtr& s = Start({Ev("Sence_Ref", 1), Ev("Sence_Pre", 2), Ev("Sence_Ref", 3)});
    ASSERT_TRUE(road->pipPoint());
    // The special stretch at 3 s must not replace the first one's point.
    EXPECT_FLOAT_EQ(road->pipPoint()->startTime, 1);
    EXPECT_FLOAT_EQ(road->pipPoint()->endTime, 2) << "a stretch ends where the next event starts";
    EXPECT_FLOAT_EQ((*s.ScenePointList)[2].endTime, 20) << "the last one ends with the run";
}

TEST_F(SceneryTest, ObjectsAppearSixSecondsAheadAndLeaveOneSecondAfter) {
    SceneCtr& s = Start({Ev("Sence_Pre", 0)});
    ASSERT_EQ(s.sceneTempoSampleList().size(), 25u);
    At(0);
    ASSERT_EQ(s.sceneTempoList().size(), 8u) << "0 ... 5.6 s are within 6 s of the clock";
    for (std::size_t i = 0; i < 8; ++i) {
        ScenesTempo& o = Obj(s, i);
        EXPECT_EQ(o.Number, static_cast<int>(i));
        EXPECT_NEAR(o.TempoTime, 0.8f * i, 1e-4f);
        EXPECT_EQ(o.node()->parent(), gc->Scene.get());
        EXPECT_NEAR(o.node()->position().z, 80.0f * i, 1e-2f);
        EXPECT_TRUE(o.node()->activeInHierarchy());
    }
    At(0.39f);
    EXPECT_EQ(s.sceneTempoList().size(), 8u);
    // The ninth object belongs to 6.4 s, so it comes within 6 s of the clock only once the clock
    // reaches 0.4 s.
    At(0.41f);
    EXPECT_EQ(s.sceneTempoList().size(), 9u);

    At(1.79f);
    EXPECT_FALSE(Obj(s, 0).node()->activeSelf()) << "1.79 s after its time";
    EXPECT_TRUE(Obj(s, 1).node()->activeSelf()) << "0.99 s after its time";
    At(1.82f);
    EXPECT_FALSE(Obj(s, 1).node()->activeSelf());
    EXPECT_EQ(Obj(s, 1).node()->parent(), s.sceneTempoPool()->node());
    EXPECT_EQ(s.sceneTempoPool()->FreeCount(), 2u);

    const std::size_t made = s.sceneTempoPool()->ObjectCount();
    At(2.5f);  // 8.0 s comes within reach and takes a returned object
    ASSERT_EQ(s.sceneTempoList().size(), 11u);
    EXPECT_EQ(s.sceneTempoPool()->ObjectCount(), made);
    ScenesTempo& reused = Obj(s, 10);
    // Either returned object will do, so the test doesn't depend on the order in which the pool
    // hands them out.
    EXPECT_TRUE(&reused == &Obj(s, 0) || &reused == &Obj(s, 1));
    EXPECT_EQ(reused.Number, 10);
    EXPECT_EQ(reused.node()->parent(), gc->Scene.get());
    EXPECT_NEAR(reused.node()->position().z, 800.0f, 1e-2f);
}

// The pool is filled at set-up for what stands at once: objects 0.8 s apart, each from 6 s before
// its time to just over 1 s after it, so a run played frame by frame makes none.
TEST_F(SceneryTest, ThePoolHoldsWhatStandsAtOnceFromTheSetUp) {
    SceneCtr& s = Start({Ev("Sence_Pre", 0)});
    const std::size_t atSetUp = s.sceneTempoPool()->ObjectCount();
    // An object stands for about 7 s, and 7 / 0.8 = 8.75, so at most nine overlap.
    EXPECT_EQ(atSetUp, 9u);
    for (float t = 0.0f; t < 20.0f; t += 0.02f) At(t);
    EXPECT_EQ(s.sceneTempoList().size(), 25u);
    EXPECT_EQ(s.sceneTempoPool()->ObjectCount(), atSetUp) << "none made while the run goes";
}

TEST_F(SceneryTest, FadesInOverTwoSecondsBeforeTheLastThree) {
    SceneCtr& s = Start({Ev("Sence_Pre", 10), Ev("Sence_Ver", 10.8f)});
    At(3.9f);
    EXPECT_TRUE(s.sceneTempoList().empty());
    // clock -> "_Alpha" for an object at 10 s
    const std::vector<std::pair<float, float>> table = {
        {4.0f, 0.0f}, {4.9f, 0.0f}, {5.5f, 0.2f}, {6.0f, 0.4f}, {6.5f, 0.6f}, {7.0f, 0.8f}, {10.0f, 0.8f}, {10.9f, 0.8f},
    };
    for (auto [clock, alpha] : table) {
        At(clock, 2);
        ASSERT_EQ(s.sceneTempoList().size(), 1u);
        ScenesTempo& o = Obj(s, 0);
        EXPECT_NEAR(o.material().GetFloat("_Alpha"), alpha, 1e-4f) << "clock " << clock;
        EXPECT_TRUE(o.model->activeSelf());
    }
    At(11.2f);
    EXPECT_FALSE(Obj(s, 0).node()->activeSelf());
    // Going back to the pool sets alpha to 1, not to the 0.8 at which the fade stops.
    EXPECT_FLOAT_EQ(Obj(s, 0).material().GetFloat("_Alpha"), 1.0f);
}

TEST_F(SceneryTest, ModelsFloatToAlternateSidesOrHighAboveTheRoad) {
    SceneCtr& s = Start({Ev("Sence_Pre", 0)});
    // At the end of the run all 25 samples are within reach, so a single frame lists them all.
    At(20);
    ASSERT_EQ(s.sceneTempoList().size(), 25u);
    int centre = 0, side = 0;
    for (std::size_t i = 0; i < 25; ++i) {
        ScenesTempo& o = Obj(s, i);
        const engine::Node& m = *o.model;
        const glm::vec3 p = m.localPosition();
        if (o.mesh() == o.TempoMeshList[0]) {
            ++centre;
            EXPECT_EQ(p, glm::vec3(0, 190, 0));
            EXPECT_EQ(m.localScale(), glm::vec3(60));
        } else {
            ++side;
            // The side follows the object's number: even numbers stand at positive x, odd ones at
            // negative x.
            EXPECT_EQ(p.x > 0, i % 2 == 0) << "object " << i;
            EXPECT_GE(std::abs(p.x), 70);
            EXPECT_LE(std::abs(p.x), 129);
            EXPECT_GE(p.y, 70);
            EXPECT_LE(p.y, 159);
            EXPECT_EQ(p.z, 0);
            EXPECT_NE(m.localScale(), glm::vec3(60));
        }
        const glm::quat turn = glm::angleAxis(glm::radians(p.x * 0.5f), glm::vec3(0, 1, 0));
        // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
        // An x of 100 means a turn of 50 degrees, and a centred model isn't turned.
        EXPECT_NEAR(std::abs(glm::dot(m.localRotation(), turn)), 1.0f, 1e-5f) << "turned by half its sideways offset";
    }
    // Had either kind been absent from the 25, its branch above would have checked nothing.
    EXPECT_GT(centre, 0);
    EXPECT_GT(side, 0);
}

TEST_F(SceneryTest, MaterialsCycleOnceASecondAlsoOnAReusedObject) {
    SceneCtr& s = Start({Ev("Sence_Pre", 0), Ev("Sence_Ver", 0.8f), Ev("Sence_Pre", 8), Ev("Sence_Ver", 8.8f)});
    At(0);
    ScenesTempo& o = Obj(s, 0);
    const auto& names = o.MaterialList;
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(o.matNum, 1);
    EXPECT_EQ(o.material().name(), names[1]);
    // A frame lasts 0.02 s, so 51 frames are just over a second. The run clock stays at 0, which
    // keeps the object standing while its material changes.
    Step(51);
    EXPECT_EQ(o.matNum, 2);
    At(1.5f, 25);  // back in the pool for half a second
    At(2.5f);
    ASSERT_EQ(&Obj(s, 1), &o);
    // Reuse goes on from the number reached before, 2, and takes one step at once, as the first
    // placing did.
    EXPECT_EQ(o.matNum, 3);
    Step(51);
    EXPECT_EQ(o.matNum, 0) << "one step a second, the last material wraps to the first";
    EXPECT_EQ(o.material().name(), names[0]);
    // This makes 97 frames since the reuse, just short of the new cycle's next step at about 100.
    // A cycle left over from the first use, stepping every 50 frames from the test's first, would
    // fall due near frame 151, inside these 45.
    Step(45);
    EXPECT_EQ(o.matNum, 0) << "the cycle of the first use is not running beside the new one";
}

TEST_F(SceneryTest, OneEventPerFrameWithItsNotices) {
    SceneCtr& s = Start({Ev("Sence_Pre", 0), Ev("Sence_Ref", 1), Ev("Sence_Tra", 2), Ev("Sence_Ver", 3),
                         Ev("Sence_Other", 4)});
    const std::vector<Notices> frames = {kEndLook, kStartLook, kEndLook, kEndLook, {}, {}};
    // All five events are already due at 10 s, so only the limit of one a frame spreads them out.
    gc->MusicCurrentTime = 10;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Read before the step, so frame 2 is the first to see what the special stretch set in
        // frame 1. Later events leave it on.
        EXPECT_EQ(gc->ShowBarrier, f >= 2) << "a special stretch allows barriers, frame " << f;
        Step();
        EXPECT_EQ(log->Take(), frames[f]) << "frame " << f;
        EXPECT_EQ(s.currentNum(), std::min<int>(static_cast<int>(f) + 1, 5));
    }

    // A replay starts the events over and keeps what was made.
    const std::size_t made = s.sceneTempoList().size();
    s.Init(gc);
    EXPECT_EQ(s.currentNum(), 0);
    // The stretch from 0 to 1 s holds one step. A second Init that added to the samples instead of
    // rebuilding them would give two.
    EXPECT_EQ(s.sceneTempoSampleList().size(), 1u);
    Step();
    EXPECT_EQ(log->Take(), kEndLook);
    EXPECT_EQ(s.sceneTempoList().size(), made);
}

TEST_F(SceneryTest, TransitionRepeatsUntilItsEnd) {
    SceneCtr& s = Start({Ev("Sence_Tra", 2, 3), Ev("Sence_Ref", 4)});
    At(1.9f);
    EXPECT_TRUE(log->Take().empty());
    At(2.5f, 3);
    Notices thrice;
    for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), kEndLook.begin(), kEndLook.end());
    EXPECT_EQ(log->Take(), thrice);
    // The index stays on the transition while the clock is before its end, so three frames send
    // its three notices three times.
    EXPECT_EQ(s.currentNum(), 0);
    At(3, 2);
    EXPECT_EQ(log->Take(), kEndLook) << "handled once more at its end, then the next waits for 4 s";
    EXPECT_EQ(s.currentNum(), 1);
}

}  // namespace
}  // namespace lumo
