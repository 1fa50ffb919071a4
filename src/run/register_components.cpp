#include "run/register_components.h"

#include "engine/scene/registry.h"
#include "framework/core/register_components.h"
#include "music/ping_pong_sound.h"
#include "music/sound_manager.h"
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
    r.Register<SoundManager>();
    r.Register<PingPongSound>();
}

}  // namespace lumo
