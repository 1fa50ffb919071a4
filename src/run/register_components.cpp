/*
 * Enters the game's component types in the engine's shared component registry, from panels and
 * home screens to the run controller, track, tiles and HUD. One function does it in a single pass:
 * the framework's own components first, then one typed call per game component, and last the HUD
 * clips through their own function. A new component needs both its header here and a call in that
 * list.
 */
#include "run/register_components.h"

#include "engine/scene/registry.h"
#include "framework/ui/register_components.h"
#include "music/audio_visualization_2d.h"
#include "music/ping_pong_sound.h"
#include "music/sound_manager.h"
#include "hud/game_score.h"
#include "hud/game_score_text.h"
#include "hud/game_ui_ctr.h"
#include "hud/game_ui_light.h"
#include "hud/hud_clips.h"
#include "hud/mask_moving_text.h"
#include "hud/move_text.h"
#include "player/camera_ctr.h"
#include "player/player.h"
#include "player/player_aim_ctr.h"
#include "player/player_collider.h"
#include "progress/add_diamond_panel.h"
#include "progress/diamond_manager.h"
#include "progress/revival_panel.h"
#include "progress/settlement_panel.h"
#include "progress/music_bar.h"
#include "screens/game_load_panel.h"
#include "screens/calibration_panel.h"
#include "screens/game_setting_panel.h"
#include "run/game_controller.h"
#include "track/barrier.h"
#include "track/barrier_ctr.h"
#include "track/else_ctr.h"
#include "tiles/tempo_common.h"
#include "tiles/tempo_ctr.h"
#include "screens/app_launch.h"
#include "screens/empty_tab_panel.h"
#include "screens/home_background.h"
#include "screens/home_bottom.h"
#include "screens/home_launch.h"
#include "screens/home_panel.h"
#include "screens/home_player.h"
#include "screens/home_ui_manager.h"
#include "screens/load_panel.h"
#include "screens/skin_panel.h"
#include "screens/music_panel.h"
#include "screens/music_scroll_view.h"
#include "screens/top_panel.h"
#include "screens/test_panel.h"
#include "screens/draw_fps.h"
#include "tiles/tempo_fff.h"
#include "tiles/tempo_flash.h"
#include "tiles/tempo_tr.h"
#include "track/road_ctr.h"
#include "track/scene_ctr.h"
#include "track/scenes_tempo.h"
#include "track/break_line.h"
#include "track/game_percent.h"
#include "track/jump_road.h"
#include "track/load_road.h"
#include "track/pip_road.h"
#include "track/road.h"
#include "track/road_side.h"

namespace lumo {

void RegisterGameComponents() {
    framework::RegisterFrameworkComponents();
    // Held by reference so that the calls below fill the shared registry; a plain auto would ask
    // for a copy instead.
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<AddDiamondPanel>();
    // GameController::Awake takes a live instance of this type as the sign that start-up has run,
    // and stays idle without one.
    r.Register<DiamondManager>();
    r.Register<SettlementPanel>();
    r.Register<RevivalPanel>();
    r.Register<MusicBar>();
    r.Register<AudioVisualization2D>();
    r.Register<MusicScrollView>();
    r.Register<MusicPanel>();
    r.Register<GameLoadPanel>();
    r.Register<GameSettingPanel>();
    r.Register<CalibrationPanel>();
    r.Register<LoadPanel>();
    r.Register<TopPanel>();
    r.Register<TestPanel>();
    r.Register<DrawFps>();
    r.Register<HomeLaunch>();
    r.Register<HomeUIManager>();
    r.Register<HomeBackground>();
    r.Register<HomeBottom>();
    r.Register<HomePanel>();
    r.Register<HomePlayer>();
    r.Register<EmptyTabPanel>();
    r.Register<SkinPanel>();
    // Looks up its road, scenery, tile, switch and barrier controllers with GetComponent on its
    // own node, and skips the steps of one it does not find, so a missing controller shows up as
    // an absent part of the run and not as an error.
    r.Register<GameController>();
    r.Register<Player>();
    r.Register<PlayerCollider>();
    // When the scene has this component, run set-up completes in its callback; without it, set-up
    // completes at once and the run length is the start time of the last road event.
    r.Register<RoadCtr>();
    r.Register<SceneCtr>();
    r.Register<ScenesTempo>();
    r.Register<ElseCtr>();
    r.Register<BarrierCtr>();
    r.Register<Barrier>();
    r.Register<Road>();
    r.Register<RoadSide>();
    r.Register<PipRoad>();
    r.Register<JumpRoad>();
    r.Register<BreakLine>();
    r.Register<GamePercent>();
    r.Register<LoadRoad>();
    r.Register<TempoCtr>();
    r.Register<TempoCommon>();
    r.Register<TempoTr>();
    r.Register<Tempo_fff>();
    r.Register<TempoFlash>();
    r.Register<SoundManager>();
    r.Register<PingPongSound>();
    r.Register<GameUiCtr>();
    // GameController::PlayerInit adds this to a runner whose template lacks it, but only after
    // Player; that order is kept there and does not depend on the order of this list.
    r.Register<PlayerAimCtr>();
    r.Register<CameraCtr>();
    r.Register<GameScoreText>();
    r.Register<GameUILight>();
    r.Register<GameScore>();
    r.Register<MoveText>();
    r.Register<MaskMovingText>();
    r.Register<AppLaunch>();
    RegisterHudClips();
}

}  // namespace lumo
