#include "screens/app_launch.h"

#include <chrono>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "platform/ad_manager.h"
#include "platform/report_manager.h"
#include "progress/data_manager.h"
#include "panels/panel_manager.h"
#include "tables/table_helper.h"

namespace lumo {

bool AppLaunch::GiveUserId(UserData& user) {
    if (!user.userId.empty()) return false;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    user.userId = std::to_string(seconds) + "_" + std::to_string(engine::Random::Range(0, 99999));
    return true;
}

void AppLaunch::Awake() {
    ReportManager::Instance().ReportData(ReportEvent::Load, LoadEvent::firstframe);
    DataManager& data = DataManager::Instance();
    data.Init();
    if (GiveUserId(data.UserData)) data.SaveUserData();
    // The ad facade reads its whitelist from the design tables, built here from the local document
    // until the content server's copy arrives.
    TableHelper::Build();
    AdManager::Instance().Init(data.UserData.userId);
    engine::Node* canvas = engine::FindNode("PanelCanvas");
    if (!canvas) throw std::runtime_error("start-up: the first scene has no \"PanelCanvas\" node");
    PanelManager::Instance().Initialize(canvas);
    // The ad facade sits below the screens; its tips reach the player through the panel manager.
    AdManager::ShowTip = [](const std::string& tip) {
        PanelManager& panels = PanelManager::Instance();
        if (!panels.IsInitialized()) {
            spdlog::warn("tip not shown, the interface canvas is gone: {}", tip);
            return;
        }
        // A button's handler must not take the interface down: a build without the tip template logs.
        try {
            panels.ShowTips(tip);
        } catch (const std::out_of_range& e) {
            spdlog::error("tip not shown: {}", e.what());
        }
    };
}

}  // namespace lumo
