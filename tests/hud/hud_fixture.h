#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "engine/assets/scene_loader.h"
#include "engine/input/pointer_input.h"
#include "engine/ui/event_system.h"
#include "hud/game_ui_ctr.h"
#include "music/sound_effects.h"
#include "run/game_controller.h"
#include "shared/name_tables.h"
#include "test_support.h"

namespace lumo::hud_test {

// The game scene as shipped, opened without start-up: the run controller stays idle, so the
// HUD can be driven on its own while it still reads the controller's score.
class HudTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::ui::EventSystem::Instance().SetScreenSize({1080, 1920});
        engine::input::PointerInput::Instance().Install(eng());
        test::LoadSoundEffects(eng());
        engine::LoadScene(std::string(Scene::Game));
        Step();
        engine::Node* root = engine::FindNode("GameController");
        ASSERT_NE(root, nullptr);
        gc = root->GetComponent<GameController>();
        hud = root->Find("Game_2D")->GetComponent<GameUiCtr>();
        ASSERT_NE(gc, nullptr);
        ASSERT_NE(hud, nullptr);
        hud->Run = gc;  // the idle controller does not hand itself over
    }
    GameController* gc = nullptr;
    GameUiCtr* hud = nullptr;
};

}  // namespace lumo::hud_test
