/*
 * Plays tweens and sequences on the engine's frame loop and checks the values they write, the
 * frames their callbacks run in, and whether their handles stay active. A test builds a tween,
 * advances time with Step, whose frames last 0.02 s here, and compares the outcome with one worked
 * by hand. Callbacks made by the fixture write to one shared log, so order and frame can be
 * checked together.
 */
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/engine.h"
#include "engine/time/time.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "test_support.h"

namespace {

using engine::Node;
using engine::Time;
using namespace engine::tween;

class TweenTest : public lumo::test::EngineTest {
protected:
    // (what, frame it happened in)
    std::vector<std::pair<std::string, std::int64_t>> log;
    // Returns a callback that logs `what` with the frame it runs in, not the one it was made in.
    // It holds a pointer to the fixture, so it must not run after the test ends.
    std::function<void()> Note(std::string what) {
        return [this, what] { log.emplace_back(what, Time::frameCount()); };
    }
};

TEST_F(TweenTest, FloatTweenEndsExactlyAtItsDuration) {
    float v = -1.0f;
    int completions = 0;
    Tween t = FromTo(0.1f, 0.3f, 0.5f, std::function<void(float)>([&](float x) { v = x; }))
                  .SetEase(Ease::Linear)
                  .OnComplete([&] { ++completions; });
    // 0.48 of 0.5 s is 0.96 of the way, so the value is 0.1 + 0.2 * 0.96 = 0.292.
    Step(24);  // 0.48 s
    EXPECT_NEAR(v, 0.1f + 0.2f * 0.96f, 1e-5);
    EXPECT_TRUE(t.IsActive());
    Step();
    EXPECT_EQ(v, 0.3f) << "the end value is set exactly, on the frame the duration is reached";
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t.IsActive());
    Step(5);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(TweenManager::Instance().activeCount(), 0u);
}

TEST_F(TweenTest, ToReadsItsStartWhenItBeginsAndUsesTheDefaultEase) {
    Node* n = Node::Create("N");
    Scale(n, 3.0f, 0.2f).SetDelay(0.1f);
    n->SetLocalScale(glm::vec3(2.0f));  // changed during the delay: the tween starts from here
    Step(5);                            // 0.1 s: just begun
    EXPECT_FLOAT_EQ(n->localScale().x, 2.0f);
    Step(5);  // half way: out-quad gives 0.75
    // From 2 to 3, 0.75 of the way is 2.75; a start read at creation, when the scale was still 1,
    // would give 2.5.
    EXPECT_NEAR(n->localScale().y, 2.75f, 1e-5);
    Step(5);
    EXPECT_EQ(n->localScale(), glm::vec3(3.0f));
}

TEST_F(TweenTest, SequencePlacesItemsAndRunsCallbacksInTimeOrder) {
    // Frames are 0.02 s; an item at time t happens in frame ceil(t / 0.02), time 0 in the first.
    float a = 0, b = 0, c = 0, d = 0;
    auto set = [](float& x) { return std::function<void(float)>([&x](float v) { x = v; }); };
    // D runs from 0.05 to 0.15 s, and 0.15 / 0.02 = 7.5 rounds up to frame 8. B and the callback
    // at 0.2 share frame 10, with B logged first.
    const std::vector<std::pair<std::string, std::int64_t>> expected = {
        {"start", 1}, {"A", 5}, {"D", 8}, {"B", 10}, {"at 0.2", 10}, {"after interval", 15}, {"C", 20}, {"sequence", 20},
    };
    for (bool oneBigFrame : {false, true}) {
        SCOPED_TRACE(oneBigFrame ? "one frame of 1 s" : "frames of 0.02 s");
        log.clear();
        // The frame count carries on from one pass to the next, so logged frames are made relative
        // to this before they are compared.
        const std::int64_t f0 = Time::frameCount();
        Sequence s = Sequence::Create()
                         .AppendCallback(Note("start"))
                         .Append(FromTo(0.0f, 1.0f, 0.1f, set(a)).SetEase(Ease::Linear).OnComplete(Note("A")))
                         .Append(FromTo(0.0f, 1.0f, 0.1f, set(b)).OnComplete(Note("B")))
                         .AppendInterval(0.1f)
                         .AppendCallback(Note("after interval"))
                         .Join(FromTo(0.0f, 1.0f, 0.1f, set(c)).SetEase(Ease::Linear).OnComplete(Note("C")))
                         .Insert(0.05f, FromTo(0.0f, 1.0f, 0.1f, set(d)).OnComplete(Note("D")))
                         .InsertCallback(0.2f, Note("at 0.2"))
                         .OnComplete(Note("sequence"));
        // A, B, the interval and the joined C take 0.1 s each; D ends at 0.15 s and adds nothing.
        EXPECT_NEAR(s.Duration(), 0.4f, 1e-6);
        if (oneBigFrame) {
            eng().Tick(1.0);
            ASSERT_EQ(log.size(), expected.size());
            for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].first, expected[i].first);
        } else {
            Step(2);
            EXPECT_NEAR(a, 0.4f, 1e-5);
            EXPECT_EQ(c, 0.0f);
            Step(15);  // 0.34 s: the joined tween began with the callback at 0.3
            EXPECT_NEAR(c, 0.4f, 1e-4);
            EXPECT_EQ(b, 1.0f);
            Step(10);
            for (auto& e : log) e.second -= f0;
            EXPECT_EQ(log, expected);
        }
        EXPECT_EQ(c, 1.0f);
        EXPECT_EQ(d, 1.0f);
        EXPECT_FALSE(s.IsActive());
    }
}

TEST_F(TweenTest, KillStopsWhereItStandsOrCompletes) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "where it stands");
        Node* n = Node::Create("N");
        log.clear();
        Sequence s = Sequence::Create()
                         .Append(LocalMoveX(n, 10.0f, 0.2f).SetEase(Ease::Linear))
                         .AppendCallback(Note("callback"))
                         .Append(Scale(n, 2.0f, 0.2f))
                         .OnComplete(Note("complete"));
        // 0.1 s is half of the 0.2 s move, so x stands at 5 when the kill comes, with the callback
        // and the scale not yet reached.
        Step(5);
        s.Kill(complete);
        EXPECT_FALSE(s.IsActive());
        if (complete) {
            EXPECT_EQ(n->localPosition().x, 10.0f);
            EXPECT_EQ(n->localScale(), glm::vec3(2.0f));
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0].first, "callback");
            EXPECT_EQ(log[1].first, "complete");
        } else {
            EXPECT_NEAR(n->localPosition().x, 5.0f, 1e-4);
            Step(30);
            EXPECT_NEAR(n->localPosition().x, 5.0f, 1e-4);
            EXPECT_EQ(n->localScale(), glm::vec3(1.0f));
            EXPECT_TRUE(log.empty());
        }
        s.Kill(true);  // a dead handle does nothing
        EXPECT_EQ(log.size(), complete ? 2u : 0u);
    }
}

TEST_F(TweenTest, KillTweensOfStopsOnlyThatTargetsTweens) {
    Node* a = Node::Create("A");
    Node* b = Node::Create("B");
    Tween sa = Scale(a, 2.0f, 0.1f);
    Tween ma = LocalMove(a, glm::vec3(1.0f), 0.1f);
    Tween sb = Scale(b, 2.0f, 0.1f);
    // No frame has run yet: both tweens of `a` count from the moment they are made, and completing
    // the scale still writes its end value.
    EXPECT_EQ(KillTweensOf(a, true), 2);
    EXPECT_EQ(a->localScale(), glm::vec3(2.0f));
    EXPECT_FALSE(sa.IsActive());
    EXPECT_FALSE(ma.IsActive());
    EXPECT_TRUE(sb.IsActive());
}

TEST_F(TweenTest, UnscaledTweensRunWhileTheTimeScaleIsZero) {
    // -1 lies outside both ranges, so it tells a tween that never wrote from one that wrote its
    // start.
    float scaled = -1, unscaled = -1;
    FromTo(0.0f, 1.0f, 0.2f, std::function<void(float)>([&](float v) { scaled = v; }));
    Tween u = FromTo(0.0f, 1.0f, 0.2f, std::function<void(float)>([&](float v) { unscaled = v; })).SetUpdate(true);
    Time::SetTimeScale(0.0f);
    Step(10);
    EXPECT_EQ(unscaled, 1.0f);
    EXPECT_FALSE(u.IsActive());
    EXPECT_EQ(scaled, 0.0f) << "a scaled tween shows its start and waits";
    Time::SetTimeScale(1.0f);
    Step(10);
    EXPECT_EQ(scaled, 1.0f);
}

TEST_F(TweenTest, DestroyedTargetStopsItsTweenQuietly) {
    Node* lone = Node::Create("Lone");
    Node* inSequence = Node::Create("InSequence");
    bool completed = false;
    Tween t = Scale(lone, 2.0f, 0.2f).OnComplete([&] { completed = true; });
    Sequence s = Sequence::Create()
                     .Append(LocalMoveY(inSequence, 2.0f, 0.2f))
                     .AppendCallback(Note("after move"))
                     .OnComplete(Note("sequence"));
    // 0.06 s in, both tweens are under way. The 20 frames after the destruction go past their 0.2
    // s, so one that was not stopped would complete and be noticed.
    Step(3);
    engine::Destroy(lone);
    engine::Destroy(inSequence);
    Step(20);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(completed);
    EXPECT_TRUE(log.empty());
}

TEST_F(TweenTest, LinkedOwnerStopsCallbacksThatReachIntoIt) {
    Node* owner = Node::Create("Owner");
    // An interval and a callback have no target node to watch, so SetLink is what ties this
    // sequence to `owner`. Unlinked, the callback would run at 0.1 s, within the 12 frames played.
    Sequence s = Sequence::Create().AppendInterval(0.1f).AppendCallback(Note("late")).SetLink(owner);
    Step(2);
    engine::Destroy(owner);
    Step(10);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, PathPassesThroughItsPointsAtEvenSpeed) {
    // The parent's offset tells world from local positions: the path's points are world ones, and
    // read as local they would take the node to 210 on x instead of 110.
    Node* parent = Node::Create("Parent");
    parent->SetLocalPosition({100, 0, 0});
    Node* n = Node::Create("Icon", parent);
    // From the node's world start (100, 0, 0): 10 along x, then 10 along y; 20 units in 0.8 s.
    Path(n, {{110, 0, 0}, {110, 10, 0}}, 0.8f).SetEase(Ease::Linear);
    // Frame counts are steps since the previous check, 40 in all for the 0.8 s. At 25 units per
    // second each 0.2 s covers 5 units, so the second check falls on the corner.
    const std::vector<std::pair<int, glm::vec3>> checks = {
        {10, {105, 0, 0}}, {10, {110, 0, 0}}, {10, {110, 5, 0}}, {10, {110, 10, 0}}};
    for (const auto& [frames, where] : checks) {
        Step(frames);
        const glm::vec3 p = n->position();
        EXPECT_NEAR(p.x, where.x, 1e-3);
        EXPECT_NEAR(p.y, where.y, 1e-3);
        EXPECT_NEAR(p.z, where.z, 1e-3);
    }
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
    float alpha = 0;
    FromTo(0.1f, 0.9f, 0.2f, std::function<void(float)>([&](float v) { alpha = v; }))
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Yoyo);
    Step(10);
    EXPECT_NEAR(alpha, 0.9f, 1e-5);
    // A Yoyo loop runs back the way it came: 0.3 s is half way through the second leg, so the
    // value has fallen from 0.9 to 0.5. After 120 frames, 12 legs of 0.2 s have passed and it is
    // back at 0.1.
    Step(5);
    EXPECT_NEAR(alpha, 0.5f, 1e-4);
    Step(105);  // 2.4 s: an even number of loops
    EXPECT_NEAR(alpha, 0.1f, 1e-4);

    Node* n = Node::Create("N");
    int ticks = 0;
    bool done = false;
    Sequence::Create()
        .Append(LocalMoveX(n, 4.0f, 0.1f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++ticks; })
        .SetLoops(3)
        .OnComplete([&] { done = true; });
    Step(7);  // 0.14 s: the second loop started from the start again
    EXPECT_EQ(ticks, 1);
    // 0.04 s into the second loop is 0.4 of the way to 4, or 1.6. Had the move read its start
    // afresh, it would run from 4 to 4 and x would stay at 4.
    EXPECT_NEAR(n->localPosition().x, 1.6f, 1e-4);
    Step(8);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(done);
    EXPECT_EQ(n->localPosition().x, 4.0f);
}

TEST_F(TweenTest, InterfaceTargetsAndCounters) {
    Node* n = Node::Create("Bar");
    auto* rect = n->AddComponent<engine::ui::RectTransform>();
    auto* image = n->AddComponent<engine::ui::Image>();
    auto* group = n->AddComponent<engine::ui::CanvasGroup>();
    image->color = {0.2f, 0.4f, 0.6f, 1.0f};
    image->SetFillAmount(0.0f);
    std::vector<int> shown;
    AnchorPos(rect, {-40, 10}, 0.2f);
    FillAmount(image, 1.0f, 0.2f);
    Fade(image, 0.0f, 0.2f);
    Fade(group, 0.5f, 0.2f);
    // Linear over five frames, so each frame adds one. The first frame already shows 1, which is
    // why 0 is not in the list, and nothing is reported after 5 in the frames that remain.
    Counter(0, 5, 0.1f, [&](int v) { shown.push_back(v); }).SetEase(Ease::Linear);
    Step(10);
    EXPECT_EQ(rect->anchoredPosition, glm::vec2(-40, 10));
    EXPECT_EQ(image->fillAmount(), 1.0f);
    EXPECT_EQ(image->color, glm::vec4(0.2f, 0.4f, 0.6f, 0.0f)) << "a fade keeps the colour";
    EXPECT_EQ(group->alpha, 0.5f);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(TweenTest, BadInputIsRefused) {
    Node* n = Node::Create("N");
    auto noop = std::function<void(float)>([](float) {});
    EXPECT_THROW(Scale(nullptr, 1.0f, 0.1f), std::invalid_argument);
    EXPECT_THROW(FromTo(0.0f, 1.0f, -0.1f, noop), std::invalid_argument);
    EXPECT_THROW(Path(n, {}, 1.0f), std::invalid_argument);
    EXPECT_THROW(FromTo(0.0f, 1.0f, 0.1f, noop).SetLoops(0), std::invalid_argument);
    // An endless loop has no finite length, so a sequence could not place anything after it.
    EXPECT_THROW(Sequence::Create().Append(FromTo(0.0f, 1.0f, 0.1f, noop).SetLoops(-1)), std::invalid_argument);

    Sequence inner = Sequence::Create().AppendInterval(0.1f);
    Sequence outer = Sequence::Create().Append(inner);
    EXPECT_THROW(inner.Append(outer), std::logic_error) << "a sequence inside another is not changed on its own";
    EXPECT_THROW(outer.Append(outer), std::invalid_argument);

    Tween playing = FromTo(0.0f, 1.0f, 0.5f, noop);
    Sequence s = Sequence::Create().AppendInterval(1.0f);
    Step();
    EXPECT_THROW(Sequence::Create().Append(playing), std::logic_error);
    EXPECT_THROW(s.AppendInterval(1.0f), std::logic_error) << "a sequence is built before it plays";
    EXPECT_THROW(playing.SetDelay(1.0f), std::logic_error);
}

}  // namespace
