#include "screens/load_assets.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <spdlog/spdlog.h>

#include "chart/chart_loader.h"
#include "music/download_manager.h"
#include "music/music_manager.h"
#include "music/sound_manager.h"
#include "progress/role_manager.h"
#include "shared/game_config.h"
#include "shared/global_manager.h"
#include "shared/music_json.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "tables/all_tables.h"
#include "tables/table_helper.h"

namespace lumo {

LoadAssets::Batch LoadAssets::Begin(ProgressBack callback, FailBack failed) {
    _allResNum = 0;
    _okResNum = 0;
    _batchFailed = false;
    return Batch{++_batchId, std::move(callback), std::move(failed)};
}

void LoadAssets::Report(const Batch& batch, std::string_view message) {
    // A loader of an earlier batch, or of one that already failed, no longer counts.
    if (batch.id != _batchId || _batchFailed) return;
    _okResNum += 1;
    spdlog::info("{}", message);
    if (batch.progress) batch.progress(static_cast<float>(_okResNum) / static_cast<float>(_allResNum));
}

void LoadAssets::Fail(const Batch& batch, std::string_view loader, const std::string& reason) {
    spdlog::error("{}: {}", loader, reason);
    if (batch.id != _batchId || _batchFailed) return;
    _batchFailed = true;
    if (batch.failed) batch.failed(reason);
}

void LoadAssets::LoadHomePanelRes(ProgressBack callback, FailBack failed) {
    Batch batch = Begin(std::move(callback), std::move(failed));
    // All five are counted before any starts: one that finishes at once (its assets already in
    // memory) reports 1/5, not 1/1, so the start-up screen goes on only once every one is done.
    _allResNum = 5;
    engine::Spawn(TableToolInit(batch));
    engine::Spawn(LoadFabFolder(batch, std::string(FolderLabel::PanelFab), false, "页面预制体完成!"));
    engine::Spawn(LoadFabFolder(batch, std::string(FolderLabel::UIFab), false, "UI预制体加载完成!"));
    engine::Spawn(RoleManagerInit(batch));
    engine::Spawn(SoundsInit(batch));
}

void LoadAssets::LoadGameRes(ProgressBack callback, FailBack failed) {
    Batch batch = Begin(std::move(callback), std::move(failed));
    const std::string musicId = GlobalManager::Instance().GameMusicId;
    MusicItem item;
    try {
        item = MusicManager::Instance().GetMusicItemById(musicId);
    } catch (const std::exception& e) {
        Fail(batch, "LoadGameRes", e.what());
        return;
    }
    // The game scene needs all four in place when it comes up: counting them all first means the
    // progress reaches 1 only when the last one is done, even if the audio is already in memory.
    _allResNum = 4;
    engine::Spawn(LoadMusic(batch, item.musicFile, item.musicId));
    engine::Spawn(LoadMusicJson(batch, item.json_LUMO, item.musicId));
    engine::Spawn(LoadFabFolder(batch, std::string(FolderLabel::GameFab), false, "游戏预制体加载完成!"));
    engine::Spawn(LoadFabFolder(batch, std::string(FolderLabel::TempoFab), true, "节奏点预制体加载完成!"));
}

engine::Task<void> LoadAssets::TableToolInit(Batch batch) {
    try {
        const std::string address = GameConfig::ConfigAddress();
        // A fetched document that is missing or not usable leaves the local tables (built at
        // start-up) in place; the game runs on those, and the catalogue below keeps trying the
        // server with a growing wait. When the server does not answer, the last good document it
        // sent stands in for it.
        const auto copy = DownloadManager::TableCopyPath("allInOne");
        std::optional<std::string> text;
        try {
            text = co_await DownloadManager::Instance().DownloadJSON(address, "design tables", copy);
        } catch (const std::exception& e) {
            spdlog::warn("{}; the local tables stay", e.what());
        }
        if (text && TableHelper::ApplyFetchedDocument(*text, address)) DownloadManager::Instance().KeepTextCopy(copy, address, *text);
        auto tables = TableHelper::AllTables();
        GlobalManager::Instance().FillMusicLists(TableHelperExtension::GetTopMusicArr(*tables),
                                                 tables->FindTableMusicConfigByTitle("unlcokMusicArrCN").Value);
        co_await MusicManager::Instance().Initialize();
        spdlog::info("音乐管理器初始化完成!");
    } catch (const std::exception& e) {
        Fail(batch, "TableToolInit", e.what());
        co_return;
    }
    Report(batch, "表单管理器初始化完成!");
}

engine::Task<void> LoadAssets::LoadFabFolder(Batch batch, std::string label, bool emptyFirst, std::string message) {
    try {
        if (emptyFirst) FabManager::Instance().ClearDictionary(label);
        if (!co_await FabManager::Instance().LoadFabFolderByLabel(label))
            throw std::runtime_error("the templates labelled \"" + label + "\" did not load");
    } catch (const std::exception& e) {
        Fail(batch, "LoadFabFolder", e.what());
        co_return;
    }
    Report(batch, message);
}

engine::Task<void> LoadAssets::RoleManagerInit(Batch batch) {
    try {
        co_await RoleManager::Instance().Initialize();
    } catch (const std::exception& e) {
        Fail(batch, "RoleManagerInit", e.what());
        co_return;
    }
    Report(batch, "角色管理器初始化完成!");
}

engine::Task<void> LoadAssets::SoundsInit(Batch batch) {
    try {
        co_await SoundManager::Instance().Initialize();
    } catch (const std::exception& e) {
        Fail(batch, "SoundsInit", e.what());
        co_return;
    }
    Report(batch, "音效初始化完成!");
}

engine::Task<void> LoadAssets::LoadMusic(Batch batch, std::string musicAdress, std::string musicID) {
    try {
        GlobalManager::Instance().MusicClip = co_await DownloadManager::Instance().DownloadAudioClip(musicAdress, musicID);
    } catch (const std::exception& e) {
        Fail(batch, "LoadMusic", e.what());
        co_return;
    }
    Report(batch, "音乐加载完成!");
}

engine::Task<void> LoadAssets::LoadMusicJson(Batch batch, std::string jsonAdress, std::string musicID) {
    try {
        // Offline, the song's last good chart stands in.
        const auto copy = DownloadManager::ChartCopyPath(musicID);
        const std::string text =
            co_await DownloadManager::Instance().DownloadJSON(jsonAdress, "chart of song \"" + musicID + "\"", copy);
        const std::string name = "chart of song \"" + musicID + "\" (" + jsonAdress + ")";
        GlobalManager::Instance().MusicJson = TakeKeptChart(musicID, text);
        if (!GlobalManager::Instance().MusicJson)
            GlobalManager::Instance().MusicJson = LoadChartText(text, name, ChartLoadOptions{.deadline = _chartDeadline});
        DownloadManager::Instance().KeepTextCopy(copy, jsonAdress, text);
    } catch (const std::exception& e) {
        Fail(batch, "LoadMusicJson", e.what());
        co_return;
    }
    Report(batch, "音乐节奏点完成!");
}

void LoadAssets::KeepChart(std::string musicId, std::string_view text, std::shared_ptr<const MusicJson> chart) {
    _kept = KeptChart{std::move(musicId), text.size(), std::hash<std::string_view>{}(text), std::move(chart)};
}

std::shared_ptr<const MusicJson> LoadAssets::TakeKeptChart(const std::string& musicId, std::string_view text) {
    if (!_kept) return nullptr;
    KeptChart kept = std::move(*_kept);
    _kept.reset();
    // The chart's lists are set up by the run that uses them, so a kept chart serves one load.
    if (kept.musicId != musicId || kept.size != text.size() || kept.hash != std::hash<std::string_view>{}(text))
        return nullptr;
    return kept.chart;
}

}  // namespace lumo
