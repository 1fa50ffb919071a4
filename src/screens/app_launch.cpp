#include "screens/app_launch.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "framework/core/language_manager.h"
#include "music/music_manager.h"
#include "persistence/storage_util.h"
#include "platform/ad_manager.h"
#include "platform/report_manager.h"
#include "progress/data_manager.h"
#include "panels/panel_manager.h"
#include "tables/table_helper.h"

namespace lumo {

namespace {

constexpr std::int32_t kOfflineTipKey = 1001029;
constexpr std::int32_t kOnlineTipKey = 1001030;
constexpr std::int32_t kNotSavedTipKey = 1001031;
// A failing disk fails every save; one tip now and then is enough.
constexpr double kNotSavedTipEvery = 30.0;

std::string TipText(std::int32_t key, const char* english) {
    try {
        return framework::LanguageManager::Instance().GetValue(key);
    } catch (const std::exception&) {
        return english;  // no language table: still say it
    }
}

void ShowTip(const std::string& text) {
    if (PanelManager::Instance().IsInitialized())
        PanelManager::Instance().ShowMessageTip(text);
}

}  // namespace

void AppLaunch::ShowStateTips() {
    StorageUtil::SetSaveFailureHandler([](const std::string&) {
        using Clock = std::chrono::steady_clock;
        static std::optional<Clock::time_point> lastTip;
        const auto now = Clock::now();
        if (lastTip && now - *lastTip < std::chrono::duration<double>(kNotSavedTipEvery)) return;
        lastTip = now;
        ShowTip(TipText(kNotSavedTipKey, "Your progress could not be saved. Play on; the game will try again."));
    });
    MusicManager::Instance().OnOfflineChanged = [](bool offline) {
        ShowTip(offline ? TipText(kOfflineTipKey, "Offline: the content server does not answer. Still trying…")
                        : TipText(kOnlineTipKey, "Back online."));
    };
}

bool AppLaunch::GiveUserId(UserData& user) {
    if (!user.userId.empty()) return false;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    user.userId = std::to_string(seconds) + "_" + std::to_string(engine::Random::Range(0, 99999));
    return true;
}

void AppLaunch::Awake() {
    ShowStateTips();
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
    if (language_) framework::LanguageManager::Instance().ChangeLanguage(*language_);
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
