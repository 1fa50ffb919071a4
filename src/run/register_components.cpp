#include "run/register_components.h"

#include "engine/scene/registry.h"
#include "framework/core/register_components.h"
#include "hud/game_score.h"
#include "hud/game_score_text.h"
#include "hud/game_ui_ctr.h"
#include "hud/game_ui_light.h"
#include "hud/hud_clips.h"
#include "hud/mask_moving_text.h"
#include "hud/move_text.h"
#include "progress/add_diamond_panel.h"
#include "progress/diamond_manager.h"
#include "run/game_controller.h"
#include "track/else_ctr.h"
#include "track/road_ctr.h"
#include "track/scene_ctr.h"
#include "track/scenes_tempo.h"

namespace lumo {

void RegisterGameComponents() {
    framework::RegisterFrameworkComponents();
    auto& r = engine::ComponentRegistry::Get();
    r.Register<AddDiamondPanel>();
    r.Register<DiamondManager>();
    r.Register<GameController>();
    r.Register<RoadCtr>();
    r.Register<SceneCtr>();
    r.Register<ScenesTempo>();
    r.Register<ElseCtr>();
    r.Register<GameUiCtr>();
    r.Register<GameScoreText>();
    r.Register<GameUILight>();
    r.Register<GameScore>();
    r.Register<MoveText>();
    r.Register<MaskMovingText>();
    RegisterHudClips();
}

}  // namespace lumo
