// The song tab: song bars (status, like, unlock, start, previews), the recycling list and its
// scrolling, the tabs, the spectrum columns and the press scale of buttons.

#include <gtest/gtest.h>

#include "../panels/panel_fixture.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "framework/core/event_center.h"
#include "framework/ui/button_scale.h"
#include "music/audio_visualization_2d.h"
#include "progress/music_bar.h"
#include "screens/music_panel.h"
#include "screens/music_scroll_view.h"

namespace lumo {
namespace {

using Status = MusicBar::MusicStatus;

std::string SongId(int i) { return "s" + std::to_string(i); }

class MusicScreenTest : public test::PanelTest {
protected:
    void AddSongs(int count, int locked = 0) {
        for (int i = 0; i < count; ++i) catalog.Add(SongId(i), 300, i >= locked);
    }
    // A bar of the template, as the lists make them.
    MusicBar& Bar(const std::string& id, std::string_view panel = "HomePanel") {
        engine::Node* fab = FabManager::Instance().GetFabByName("UIFab", "musicBar");
        auto* bar = fab->Instantiate(canvas)->GetComponent<MusicBar>();
        bar->Init(id, panel);
        return *bar;
    }
    // One tab's list in a viewport `height` tall.
    MusicScrollView& List(std::string_view table, float height) {
        engine::Node* host = Element("host", canvas);
        host->GetComponent<engine::ui::RectTransform>()->sizeDelta = {1080.0f, height};
        engine::Node* fab = FabManager::Instance().GetFabByName("UIFab", "musicScrollView");
        auto* view = fab->Instantiate(host)->GetComponent<MusicScrollView>();
        view->Init(table);
        return *view;
    }
    static bool Shown(const MusicBar& bar, const char* path) { return bar.node()->Find(path)->activeSelf(); }
    static float BgAlpha(const MusicBar& bar) { return bar.node()->Find("bg")->GetComponent<engine::ui::Image>()->color.a; }
    // Scrolls by `dy` a fixed step until `done` or the step limit; checks the list after each step.
    template <class Check>
    void ScrollTo(MusicScrollView& view, float target, float dy, Check check) {
        for (int i = 0; i < 2000 && view.contentPosY() != target; ++i) {
            const float c = view.contentPosY();
            view.SetContentPosY(dy > 0 ? std::min(c + dy, target) : std::max(c + dy, target));
            Step();
            check();
        }
        Step(view.barNum() + 2);  // the last bars catch up, one a step
    }
};

TEST_F(MusicScreenTest, TheStatusTableOfABar) {
    AddSongs(1);
    catalog.localCopies = false;
    MusicBar& bar = Bar("s0");
    EXPECT_EQ(bar.status(), Status::Stop);
    EXPECT_TRUE(Shown(bar, "playBtn"));
    EXPECT_FALSE(Shown(bar, "stopBtn"));
    EXPECT_FALSE(Shown(bar, "audioBar"));
    EXPECT_FLOAT_EQ(BgAlpha(bar), 1.0f / 3.0f);

    bar.PlayMusic();  // no local copy: loading until the audio arrives
    EXPECT_EQ(bar.status(), Status::Load);
    EXPECT_TRUE(Shown(bar, "loadImg"));
    EXPECT_FALSE(Shown(bar, "playBtn"));
    EXPECT_FALSE(Shown(bar, "stopBtn"));
    EXPECT_FALSE(Shown(bar, "audioBar"));
    EXPECT_FALSE(bar.isPlaying());
    EXPECT_EQ(GlobalManager::Instance().PlayingMusicId, "s0");

    catalog.StartPreviews();
    EXPECT_EQ(bar.status(), Status::Play);
    EXPECT_FALSE(Shown(bar, "loadImg"));
    EXPECT_TRUE(Shown(bar, "stopBtn"));
    EXPECT_TRUE(Shown(bar, "audioBar"));
    ASSERT_NE(bar.audioBar(), nullptr);
    EXPECT_TRUE(bar.audioBar()->startFlag);
    const glm::vec4 bg = bar.node()->Find("bg")->GetComponent<engine::ui::Image>()->color;
    EXPECT_NEAR(bg.r, 0x70 / 255.0f, 1e-6f);
    EXPECT_NEAR(bg.g, 0x68 / 255.0f, 1e-6f);
    EXPECT_NEAR(bg.b, 0xDD / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(bg.a, 1.0f);

    Click(bar.node(), "stopBtn");
    EXPECT_EQ(bar.status(), Status::Stop);
    EXPECT_FALSE(bar.audioBar()->startFlag);
    EXPECT_GE(catalog.stops, 1);
}

TEST_F(MusicScreenTest, OfTwoQuickTapsOnlyTheLastTurnsToPlay) {
    AddSongs(2);
    catalog.localCopies = false;
    MusicBar& first = Bar("s0");
    MusicBar& second = Bar("s1");
    Click(first.node(), "bg");
    Click(second.node(), "playBtn");  // before the first song's audio arrived
    EXPECT_EQ(first.status(), Status::Stop) << "stopped by the second tap's StopMusic";
    catalog.StartPreviews();  // both arrive, the first one first
    EXPECT_EQ(first.status(), Status::Stop);
    EXPECT_EQ(second.status(), Status::Play);

    MusicBar& again = Bar("s1");  // a bar made (or reused) for the song that plays shows it playing
    EXPECT_EQ(again.status(), Status::Play);
}

TEST_F(MusicScreenTest, LikeIsStoredAndFlipsThePicture) {
    AddSongs(3);
    MusicBar& bar = Bar("s2");
    auto* icon = bar.node()->Find("likeBtn/Image")->GetComponent<engine::ui::Text>();
    EXPECT_EQ(icon->icon, "heart-o");
    Click(bar.node(), "likeBtn");
    EXPECT_EQ(icon->icon, "heart");
    EXPECT_TRUE(catalog.progress["s2"].isLike);
    // The "mine" list puts it first.
    EXPECT_EQ(catalog.GetMusicTableByName(MusicTableName::myMusicTable).front(), "s2");
    Click(bar.node(), "likeBtn");
    EXPECT_EQ(icon->icon, "heart-o");
    EXPECT_EQ(catalog.likes, (std::vector<std::pair<std::string, bool>>{{"s2", true}, {"s2", false}}));
}

TEST_F(MusicScreenTest, UnlockingSpendsTheDiamondsOrOpensTheAddDiamondsScreen) {
    AddSongs(2, 2);  // both locked, 300 each
    DiamondManager& counter = MakeReadyCounter(400);
    MusicBar& bar = Bar("s0");
    EXPECT_TRUE(Shown(bar, "lockImg"));
    EXPECT_TRUE(Shown(bar, "mask"));
    EXPECT_TRUE(Shown(bar, "coinUnlockBtn"));
    EXPECT_FALSE(Shown(bar, "startBtn"));
    EXPECT_FALSE(Shown(bar, "likeBtn"));
    EXPECT_EQ(TextAt(bar.node(), "coinUnlockBtn/diamondText"), "300");

    Click(bar.node(), "coinUnlockBtn");
    EXPECT_EQ(counter.DiamondNum, 100);
    EXPECT_TRUE(catalog.unlocked.empty()) << "unlocked once the icons have flown";
    StepSeconds(1.5f);
    EXPECT_EQ(catalog.unlocked, (std::vector<std::string>{"s0"}));
    EXPECT_TRUE(bar.isUnlock());
    EXPECT_FALSE(Shown(bar, "lockImg"));
    EXPECT_FALSE(Shown(bar, "coinUnlockBtn"));
    EXPECT_TRUE(Shown(bar, "startBtn"));
    EXPECT_TRUE(Shown(bar, "likeBtn"));

    MusicBar& other = Bar("s1");
    Click(other.node(), "coinUnlockBtn");  // 100 left: too few
    StepSeconds(1.5f);
    EXPECT_EQ(counter.DiamondNum, 100);
    EXPECT_EQ(catalog.unlocked.size(), 1u);
    EXPECT_NE(Panels().GetPanel("AddDiamondPanel"), nullptr);
    EXPECT_TRUE(Shown(other, "lockImg"));

    Click(bar.node(), "startBtn");
    EXPECT_EQ(GlobalManager::Instance().GameMusicId, "s0");
    EXPECT_NE(Panels().GetPanel("GameLoadPanel"), nullptr) << "the bought song's run is loading";
}

TEST_F(MusicScreenTest, CheckPositionShowsOnlyTheBarsInsideTheBand) {
    AddSongs(1);
    MusicBar& bar = Bar("s0");
    auto* rect = bar.node()->GetComponent<engine::ui::RectTransform>();
    rect->anchoredPosition = {0.0f, 0.0f};
    const float y = rect->frame().origin.y;
    auto* group = bar.node()->GetComponent<engine::ui::CanvasGroup>();
    auto post = [](float top, float bottom) {
        framework::EventCenter::Instance().Notice(framework::EventID::CheckPosition,
                                                  std::make_shared<MusicBarPosInform>(top, bottom));
    };
    post(y - 1.0f, y - 100.0f);
    EXPECT_EQ(group->alpha, 0.0f);
    post(y, y);  // both ends count as inside
    EXPECT_EQ(group->alpha, 1.0f);
    post(y + 100.0f, y + 1.0f);
    EXPECT_EQ(group->alpha, 0.0f);
}

// A bar reused for another song (or gone) no longer wants the last one's cover, so a flick through
// a long list does not leave a download behind for every song it passed.
TEST_F(MusicScreenTest, AReusedOrDestroyedBarNoLongerWantsTheLastSongsCover) {
    AddSongs(3);
    MusicBar& bar = Bar("s0");
    bar.Init("s1", "HomePanel");
    ASSERT_EQ(catalog.coverAsks.size(), 2u);
    EXPECT_EQ(catalog.coverAsks[0].first, "s0");
    EXPECT_FALSE(catalog.coverAsks[0].second()) << "the bar shows s1 now";
    EXPECT_TRUE(catalog.coverAsks[1].second());
    engine::Destroy(bar.node());
    Step();
    EXPECT_FALSE(catalog.coverAsks[1].second()) << "nobody is left to show it";
}

TEST_F(MusicScreenTest, AListWithFewerSongsThanFitNeverReusesABar) {
    AddSongs(3);
    MusicScrollView& view = List("allMusicTable", 1100.0f);
    ASSERT_EQ(view.barNum(), 3);
    const auto before = view.shownSongs();
    EXPECT_EQ(before, (std::vector<std::string>{"s0", "s1", "s2"}));
    ScrollTo(view, 900.0f, 40.0f, [&] { EXPECT_EQ(view.shownSongs(), before); });
    ScrollTo(view, 0.0f, -40.0f, [&] { EXPECT_EQ(view.shownSongs(), before); });
    EXPECT_EQ(view.pageNum(), 0);
}

TEST_F(MusicScreenTest, TwentySongsScrolledToTheEndAndBackInOrder) {
    AddSongs(20);
    // 1100 / (180 + 24) + 1 rounds up to 7 bars.
    MusicScrollView& view = List("allMusicTable", 1100.0f);
    ASSERT_EQ(view.barNum(), 7);
    EXPECT_EQ(view.firstListNum(), 0);
    EXPECT_EQ(view.lastListNum(), 6);
    EXPECT_FLOAT_EQ(view.contentHeight(), 1100.0f * 0.5f + 204.0f * 20.0f);

    // The bars always show consecutive songs, top to bottom, and never one past the last.
    auto consecutive = [&] {
        const auto ids = view.shownSongs();
        const int first = std::stoi(ids.front().substr(1));
        for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], SongId(first + static_cast<int>(i)));
        ASSERT_LE(first + static_cast<int>(ids.size()), 20);
    };
    ScrollTo(view, view.maxContentPosY(), 60.0f, consecutive);
    EXPECT_EQ(view.shownSongs().back(), "s19");
    EXPECT_EQ(view.pageNum(), 2);
    // Fast the other way (a bar's height a step), back to the top.
    ScrollTo(view, 0.0f, -200.0f, consecutive);
    EXPECT_EQ(view.shownSongs().front(), "s0");
    EXPECT_EQ(view.bars()[0]->musicId(), "s0") << "song 0 on the first bar";
    EXPECT_EQ(view.pageNum(), 0);
    EXPECT_EQ(view.firstListNum(), 0);
    EXPECT_EQ(view.lastListNum(), 6);
}

TEST_F(MusicScreenTest, AFlickGoesOnAndSlowsDownAndTheEndsSpringBack) {
    AddSongs(20);
    MusicScrollView& view = List("allMusicTable", 1100.0f);
    engine::ui::PointerEventData d;
    view.OnBeginDrag(d);
    for (int i = 0; i < 5; ++i) {
        d.delta = {0.0f, -40.0f};  // the finger goes up the screen: later songs come up
        view.OnDrag(d);
        Step();
    }
    EXPECT_FLOAT_EQ(view.contentPosY(), 200.0f);
    view.OnEndDrag(d);
    const float released = view.contentPosY();
    Step();
    const float v1 = view.velocity();
    EXPECT_GT(v1, 0.0f);
    EXPECT_GT(view.contentPosY(), released) << "a flick goes on after the finger lifts";
    Step(25);
    EXPECT_LT(view.velocity(), v1) << "and slows down";
    StepSeconds(5.0f);
    EXPECT_EQ(view.velocity(), 0.0f);

    // Pulled down past the top, it follows the finger less, then springs back.
    view.SetContentPosY(0.0f);
    view.OnBeginDrag(d);
    d.delta = {0.0f, 400.0f};
    view.OnDrag(d);
    EXPECT_LT(view.contentPosY(), 0.0f);
    EXPECT_GT(view.contentPosY(), -400.0f) << "the end stretches less than the finger moves";
    view.OnEndDrag(d);
    StepSeconds(1.0f);
    EXPECT_NEAR(view.contentPosY(), 0.0f, 0.5f);

    // The wheel: a notch towards the user moves on by a step, never past the ends.
    d.scrollDelta = {0.0f, -1.0f};
    view.OnScroll(d);
    EXPECT_FLOAT_EQ(view.contentPosY(), MusicScrollView::kWheelStep);
    d.scrollDelta = {0.0f, 5.0f};
    view.OnScroll(d);
    EXPECT_FLOAT_EQ(view.contentPosY(), 0.0f);
}

TEST_F(MusicScreenTest, TabsMakeTheirPagesOnceAndSlideInFromTheSideOfTheTab) {
    AddSongs(4, 1);
    catalog.hot = {"s1", "s0"};
    MusicPanel& panel = Show<MusicPanel>("MusicPanel", PanelHierarchy::Bottom);
    panel.Init();
    framework::EventCenter::Instance().Notice(framework::EventID::SetPanel, "MusicPanel");
    ASSERT_TRUE(panel.isInit());
    EXPECT_EQ(panel.currentPageNum(), 0);
    MusicScrollView* all = panel.page(0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->musicTable(), (std::vector<std::string>{"s0", "s1", "s2", "s3"})) << "locked first";
    EXPECT_EQ(panel.page(2), nullptr) << "made when first chosen";

    Click(panel.node(), "top/myMusicBtn");
    MusicScrollView* mine = panel.page(2);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->musicTable(), (std::vector<std::string>{"s1", "s2", "s3"}));
    EXPECT_FALSE(all->node()->activeSelf()) << "the other page hides";
    const float w = engine::ui::Screen::size().x;
    auto x = [](MusicScrollView* v, int i) { return v->bars()[i]->node()->GetComponent<engine::ui::RectTransform>()->anchoredPosition.x; };
    EXPECT_EQ(x(mine, 0), w) << "tab 2 from tab 0: in from the right";
    Step();
    EXPECT_LT(x(mine, 0), w);
    EXPECT_EQ(x(mine, 2), w) << "the lower bars start later";
    StepSeconds(0.6f);
    EXPECT_EQ(x(mine, 0), 0.0f);
    EXPECT_EQ(x(mine, 2), 0.0f);
    auto* light = panel.node()->Find("top/light")->GetComponent<engine::ui::RectTransform>();
    EXPECT_EQ(light->anchoredPosition.x, panel.node()->Find("top/myMusicBtn")->GetComponent<engine::ui::RectTransform>()->anchoredPosition.x);

    Click(panel.node(), "top/myMusicBtn");  // the current tab again: nothing
    EXPECT_EQ(x(mine, 0), 0.0f);

    Click(panel.node(), "top/allMusicBtn");
    EXPECT_EQ(panel.page(0), all) << "kept";
    EXPECT_EQ(x(all, 0), -w) << "tab 0 from tab 2: in from the left";
    EXPECT_TRUE(all->node()->activeSelf());
    EXPECT_FALSE(mine->node()->activeSelf());

    // A like on one tab shows on the other when it comes back.
    Click(all->bars()[1]->node(), "likeBtn");
    Click(panel.node(), "top/myMusicBtn");
    EXPECT_TRUE(mine->bars()[0]->isLike());

    Click(panel.node(), "top/hotMusicBtn");
    ASSERT_NE(panel.page(1), nullptr);
    EXPECT_EQ(panel.page(1)->musicTable(), (std::vector<std::string>{"s0", "s1"}));
    EXPECT_EQ(x(panel.page(1), 0), -w) << "tab 1 from tab 2: from the left";

    framework::EventCenter::Instance().Notice(framework::EventID::SetPanel, "HomePanel");
    EXPECT_FALSE(panel.node()->activeSelf()) << "another tab closes it";
}

TEST(AudioVisualizationTest, ColumnHeightsFromTheSpectrum) {
    std::vector<float> samples(64, 0.01f);
    // Column 0 never rises, whatever the spectrum.
    std::vector<float> loud(64, 100.0f);
    EXPECT_EQ(AudioVisualization2D::ColumnTarget(loud, 16, 0, 1.0f, 0.6f), 0.0f);
    // Column i: the mean of 64 / 16 = 4 values from i on (overlapping), weighted by 0.5 i² + 10 i.
    samples[3] = 0.05f;
    samples[4] = 0.09f;
    EXPECT_NEAR(AudioVisualization2D::ColumnTarget(samples, 16, 1, 1.0f, 10.0f), (0.01f * 2 + 0.05f + 0.09f) / 4 * 10.5f, 1e-5f);
    EXPECT_NEAR(AudioVisualization2D::ColumnTarget(samples, 16, 2, 2.0f, 10.0f), (0.01f + 0.05f + 0.09f + 0.01f) / 4 * 22.0f * 2.0f, 1e-5f);
    EXPECT_EQ(AudioVisualization2D::ColumnTarget(loud, 16, 5, 1.0f, 0.6f), 0.6f) << "never above the display";
    // More columns than the spectrum has values: an empty window reads as silence.
    EXPECT_EQ(AudioVisualization2D::ColumnTarget(loud, 100, 3, 1.0f, 0.6f), 0.0f);
}

TEST_F(MusicScreenTest, TheSpectrumColumnsOfABar) {
    AddSongs(1);
    MusicBar& bar = Bar("s0");
    AudioVisualization2D* spectrum = bar.audioBar();
    ASSERT_NE(spectrum, nullptr);
    spectrum->Init({});  // no channel: the columns are made, nothing is read
    ASSERT_TRUE(spectrum->isInit());
    // The template's 256 × 60 display with 10-wide columns 6 apart.
    EXPECT_EQ(spectrum->audioBarNum(), 16);
    EXPECT_EQ(spectrum->sampleLength(), 64);
    EXPECT_FLOAT_EQ(spectrum->maxScaleY(), 0.6f);
    ASSERT_EQ(spectrum->columns().size(), 16u);
    auto* col0 = spectrum->columns()[0]->node()->GetComponent<engine::ui::RectTransform>();
    auto* col1 = spectrum->columns()[1]->node()->GetComponent<engine::ui::RectTransform>();
    EXPECT_EQ(spectrum->columns()[0]->node()->name(), "Sample0");
    EXPECT_FLOAT_EQ(col0->anchoredPosition.x, 3.0f + 128.0f);
    EXPECT_FLOAT_EQ(col1->anchoredPosition.x, 3.0f + 128.0f - 16.0f);
    EXPECT_FLOAT_EQ(col0->anchoredPosition.y, -30.0f);
    // Off, the columns fall back towards nothing.
    engine::Node* column = spectrum->columns()[3]->node();
    column->SetLocalScale({1.0f, 0.5f, 1.0f});
    bar.node()->Find("audioBar")->SetActive(true);
    Step(10);
    EXPECT_LT(column->localScale().y, 0.05f);
}

TEST_F(MusicScreenTest, APressGrowsAButtonAndTheReleasePutsItBack) {
    AddSongs(1);
    MusicBar& bar = Bar("s0");
    engine::Node* start = bar.node()->Find("startBtn");
    auto* scale = start->GetComponent<framework::ButtonScale>();
    ASSERT_NE(scale, nullptr) << "the song bar's buttons scale when pressed";
    EXPECT_FLOAT_EQ(scale->scaleNum, scale->startScaleNum + 0.1f);
    engine::ui::PointerEventData d;
    scale->OnPointerDown(d);
    scale->OnPointerDown(d);  // a second press in the same frames is the same press
    Step(4);
    EXPECT_NEAR(start->localScale().x, 1.1f, 1e-4f);
    EXPECT_TRUE(scale->ispress);
    scale->OnPointerUp(d);
    Step(4);
    EXPECT_NEAR(start->localScale().x, 1.0f, 1e-4f);
    EXPECT_FALSE(scale->ispress);
}

}  // namespace
}  // namespace lumo
