#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/render/particle_emitter.h"
#include "engine/ui/rect_transform.h"
#include "framework/core/color_util.h"
#include "framework/core/event_center.h"
#include "hud/game_ui_light.h"
#include "hud_fixture.h"

namespace lumo::hud_test {
namespace {

using framework::ColorUtil;
using framework::EventCenter;
using framework::EventID;

// Frames are 0.02 s; a HUD animation started between frames has run 0.02 s after the next one.
constexpr int kFramesPer0_1s = 5;

void ExpectColor(const glm::vec4& actual, const glm::vec4& expected, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " channel " << i;
}

TEST_F(HudTest, SetsUpItsOverlay) {
    ExpectColor(hud->backLightMaterial().GetColor("_Color"), glm::vec4(9, 33, 204, 255) / 255.0f, "backLight");
    ExpectColor(hud->scoreText()->color, ColorUtil::HexToColor("cbb829"), "score label");
    EXPECT_EQ(hud->scoreText()->text, "");
    EXPECT_FALSE(hud->light()->activeSelf());
    EXPECT_EQ(hud->pauseBtn()->onClick.listenerCount(), 1u);
}

TEST_F(HudTest, ScorePulsesAndFlashesThroughItsColours) {
    engine::ui::Text* label = hud->scoreText();
    hud->RefreshScore();
    Step();
    EXPECT_EQ(label->text, "") << "nothing is shown before the first award";

    gc->Score = 120;
    hud->RefreshScore();
    const auto& colors = GameUiCtr::ScoreColors();
    Step();
    EXPECT_EQ(label->text, "120");
    ExpectColor(label->color, colors[0], "flash 1");
    Step(kFramesPer0_1s - 1);
    EXPECT_FLOAT_EQ(label->node()->localScale().x, 1.5f) << "peak of the pulse at 0.1 s";
    EXPECT_FLOAT_EQ(label->node()->localScale().y, 1.5f);
    Step(kFramesPer0_1s);
    EXPECT_FLOAT_EQ(label->node()->localScale().x, 1.0f) << "back at 0.2 s";
    // Colour k (from 0) shows from 0.08 k s; at 0.2 s that is the third.
    ExpectColor(label->color, colors[2], "flash 3 at 0.2 s");
    Step(10);
    ExpectColor(label->color, colors[5], "flash 6 at 0.4 s");
    Step(20);
    ExpectColor(label->color, ColorUtil::HexToColor("4328A6"), "end of the award");
    EXPECT_EQ(label->text, "120");
}

TEST_F(HudTest, AQuickSecondAwardRestartsThePulseAndItsFlashDecides) {
    engine::ui::Text* label = hud->scoreText();
    gc->Score = 50;
    hud->RefreshScore();
    Step(3);  // 0.06 s: the first pulse is above 1 and its flash is on colour 1
    ASSERT_GT(label->node()->localScale().x, 1.2f);
    gc->Score = 60;
    hud->RefreshScore();
    EXPECT_FLOAT_EQ(label->node()->localScale().x, 1.0f) << "the old pulse stops and the label is reset at once";
    Step();
    EXPECT_EQ(label->text, "60");
    // In that frame the first flash reaches 0.08 s (colour 2) and the second starts (colour 1):
    // the later flash has the last word.
    const auto& colors = GameUiCtr::ScoreColors();
    ExpectColor(label->color, colors[0], "the newer flash's colour");
    Step(30);
    ExpectColor(label->color, colors[5], "the newer flash ends last");
    EXPECT_FLOAT_EQ(label->node()->localScale().x, 1.0f);
}

TEST_F(HudTest, ComboShowsFromTwoAndFadesOut) {
    engine::ui::Text* label = hud->comboText();
    engine::ui::Image* image = hud->comboImg();
    hud->SetCombo(1);
    Step(2);
    EXPECT_EQ(label->text, "") << "a single hit shows no combo";

    hud->SetCombo(12);
    Step();
    EXPECT_EQ(label->text, "x12");
    const glm::vec4 shown(GameUiCtr::kComboColor, 1.0f);
    ExpectColor(label->color, shown, "combo colour");
    ExpectColor(image->color, glm::vec4(1.0f), "combo image");
    Step(kFramesPer0_1s - 1);
    EXPECT_FLOAT_EQ(label->node()->localScale().x, 1.3f);
    Step(kFramesPer0_1s);
    EXPECT_FLOAT_EQ(label->node()->localScale().x, 1.0f);
    ExpectColor(image->color, glm::vec4(1.0f), "the image holds until 0.2 s");
    ExpectColor(label->color, shown, "the label holds until 0.2 s");
    Step(3 * kFramesPer0_1s);  // 0.5 s: both fades done
    ExpectColor(label->color, glm::vec4(GameUiCtr::kComboColor, 0.0f), "label faded, colour kept");
    ExpectColor(image->color, glm::vec4(1, 1, 1, 0), "image faded");

    // A new combo mid-fade starts over at full colour.
    hud->SetCombo(13);
    Step();
    EXPECT_EQ(label->text, "x13");
    ExpectColor(label->color, shown, "restarted");
}

TEST_F(HudTest, PerfectPlaysTheParticleAndTheLabelAnimation) {
    auto* particle = hud->node()->Find("scoreBg/perfectParticle")->GetComponent<engine::ParticleEmitter>();
    auto* anim = hud->node()->Find("scoreBg/perfectText")->GetComponent<engine::Animation>();
    ASSERT_TRUE(particle && anim);
    EXPECT_FALSE(anim->isPlaying());
    hud->ShowPerfect();
    EXPECT_TRUE(particle->isPlaying());
    EXPECT_EQ(particle->playCount(), 1u);
    EXPECT_TRUE(anim->IsPlaying("PerfectText"));

    // The word shows only while the clip plays: hidden at rest, full size mid-clip, hidden after.
    engine::Node* word = hud->node()->Find("scoreBg/perfectText/text");
    Step(15);  // 0.3 s
    EXPECT_GT(word->localScale().x, 0.9f);
    Step(25);  // past the end
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(word->localScale().x, 0.0f, 1e-3f);
}

TEST_F(HudTest, LightFollowsReflectiveStretchesAndPulses) {
    EventCenter::Instance().Notice(EventID::StartSence_Ref);
    ASSERT_TRUE(hud->light()->activeSelf());
    auto* light = hud->light()->GetComponent<GameUILight>();
    ASSERT_NE(light, nullptr);
    const glm::vec3 rgb(light->material().GetColor("_Color"));
    // Alpha 15/255 -> 220/255 over 0.2 s and back, endlessly: high again at 0.6 s.
    Step(30);
    EXPECT_NEAR(light->material().GetColor("_Color").a, GameUILight::kHighAlpha, 1e-4f);
    Step(10);
    EXPECT_NEAR(light->material().GetColor("_Color").a, GameUILight::kLowAlpha, 1e-4f);
    EXPECT_EQ(glm::vec3(light->material().GetColor("_Color")), rgb) << "the pulse keeps the colour";

    EventCenter::Instance().Notice(EventID::EndSence_Ref);
    EXPECT_FALSE(hud->light()->activeSelf());
}

TEST_F(HudTest, PauseButtonOpensTheSettingsThroughTheRunController) {
    // A real tap on the button's centre, above the touch area.
    const engine::ui::Rect r = hud->pauseBtn()->GetComponent<engine::ui::RectTransform>()->canvasRect();
    const glm::vec2 at{r.center().x, 1920.0f - r.center().y};
    auto& input = engine::input::PointerInput::Instance();
    input.QueuePress(0, at);
    input.QueueRelease(0, at);
    Step();
    EXPECT_TRUE(gc->gamePauseFlag());
    EXPECT_FALSE(gc->allowTouch());
}

TEST_F(HudTest, FingerHint) {
    hud->SetFingerActive(true);
    EXPECT_TRUE(hud->finger()->activeSelf());
    hud->SetFingerActive(false);
    EXPECT_FALSE(hud->finger()->activeSelf());
}

}  // namespace
}  // namespace lumo::hud_test
