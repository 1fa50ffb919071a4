#include "run/register_components.h"

#include "engine/scene/registry.h"
#include "framework/core/register_components.h"
#include "progress/add_diamond_panel.h"
#include "progress/diamond_manager.h"
#include "run/game_controller.h"
#include "tiles/tempo_common.h"
#include "tiles/tempo_ctr.h"
#include "tiles/tempo_fff.h"
#include "tiles/tempo_flash.h"
#include "tiles/tempo_tr.h"
#include "track/road_ctr.h"

namespace lumo {

void RegisterGameComponents() {
    framework::RegisterFrameworkComponents();
    auto& r = engine::ComponentRegistry::Get();
    r.Register<AddDiamondPanel>();
    r.Register<DiamondManager>();
    r.Register<GameController>();
    r.Register<RoadCtr>();
    r.Register<TempoCtr>();
    r.Register<TempoCommon>();
    r.Register<TempoTr>();
    r.Register<Tempo_fff>();
    r.Register<TempoFlash>();
}

}  // namespace lumo
