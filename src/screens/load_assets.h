#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/async/task.h"
#include "framework/core/singleton.h"

namespace lumo {

struct MusicItem;
struct MusicJson;

// Runs the loaders of start-up and of a run's loading screen, all at once, and reports the share
// of them that has finished after each one does.
class LoadAssets final : public framework::Singleton<LoadAssets> {
public:
    using ProgressBack = std::function<void(float progress)>;
    using FailBack = std::function<void(const std::string& reason)>;

    // Design tables then the song catalogue, the screen and interface templates, the roles and
    // the sound effects. All five are counted before any starts, so 1 is reported only once every
    // one is in place. A loader that fails does not report (the progress stops short of 1);
    // `failed`, when given, hears why.
    void LoadHomePanelRes(ProgressBack callback, FailBack failed = {});
    // The song's audio and chart (GlobalManager.GameMusicId) and the game and tile templates. All
    // four are counted before any starts, so 1 is reported only once every one is in place,
    // whatever order they finish in. A song the catalogue does not hold, audio that cannot be
    // fetched, a chart that cannot be fetched or is refused and templates that fail to load all
    // end the batch: nothing more is reported and `failed` hears the reason once.
    void LoadGameRes(ProgressBack callback, FailBack failed = {});

    // A chart loaded already (a chart file handed to the tools) for the next load of song
    // `musicId`: used instead of loading the fetched text again when that text is the same.
    void KeepChart(std::string musicId, std::string_view text, std::shared_ptr<const MusicJson> chart);
    // Charts loaded from now on give up at this moment (the tools' --timeout); max() for never.
    void SetChartDeadline(std::chrono::steady_clock::time_point deadline) { _chartDeadline = deadline; }

    int allResNum() const { return _allResNum; }
    int okResNum() const { return _okResNum; }

private:
    friend class framework::Singleton<LoadAssets>;
    LoadAssets() = default;

    struct Batch {
        int id = 0;
        ProgressBack progress;
        FailBack failed;
    };
    Batch Begin(ProgressBack callback, FailBack failed);
    void Report(const Batch& batch, std::string_view message);
    void Fail(const Batch& batch, std::string_view loader, const std::string& reason);

    engine::Task<void> TableToolInit(Batch batch);
    engine::Task<void> LoadFabFolder(Batch batch, std::string label, bool emptyFirst, std::string message);
    engine::Task<void> RoleManagerInit(Batch batch);
    engine::Task<void> SoundsInit(Batch batch);
    engine::Task<void> LoadMusic(Batch batch, std::string musicAdress, std::string musicID);
    engine::Task<void> LoadMusicJson(Batch batch, std::string jsonAdress, std::string musicID);

    std::shared_ptr<const MusicJson> TakeKeptChart(const std::string& musicId, std::string_view text);

    struct KeptChart {
        std::string musicId;
        std::size_t size = 0;
        std::size_t hash = 0;
        std::shared_ptr<const MusicJson> chart;
    };
    std::optional<KeptChart> _kept;
    std::chrono::steady_clock::time_point _chartDeadline = std::chrono::steady_clock::time_point::max();
    int _allResNum = 0;
    int _okResNum = 0;
    int _batchId = 0;
    bool _batchFailed = false;
};

}  // namespace lumo
