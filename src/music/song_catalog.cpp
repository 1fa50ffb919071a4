/*
 * Serves the screens' view of the song catalogue by forwarding to the music and download managers
 * and copying their rows into plain structs. Previews and covers take time, so they run as spawned
 * coroutines that answer through a callback. A failure is logged and the callback still runs, so a
 * waiting screen is not left hanging; when the engine stops, it is skipped. Instance returns the
 * catalogue given to SetInstance, or else the one defined here.
 */
#include "music/song_catalog.h"

#include <exception>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/async/task.h"
#include "engine/scene/services.h"
#include "music/download_manager.h"
#include "music/music_manager.h"

namespace lumo {

namespace {

// The parameters are taken by value because the coroutine outlives the call that spawned it: a
// string_view kept across co_await could point at text that is already gone. An empty callback is
// allowed.
engine::Task<void> PreviewThenReport(std::string musicId, std::function<void()> started) {
    try {
        co_await MusicManager::Instance().PlayMusic(musicId);
    } catch (const engine::EngineStopped&) {
        co_return;  // the game is closing: nobody is left to hear it
    } catch (const std::exception& e) {
        spdlog::error("preview of song {} failed: {}", musicId, e.what());
    }
    if (started) started();
}

engine::Task<void> CoverThenReport(std::string musicId, int maxSide, std::function<bool()> wanted,
                                   std::function<void(std::shared_ptr<const engine::Texture>)> done) {
    // Stays null when loading throws, so the callback gets the same answer as for a song without a
    // picture.
    std::shared_ptr<const engine::Texture> cover;
    try {
        cover = co_await MusicManager::Instance().GetCdCover(musicId, maxSide, std::move(wanted));
    } catch (const engine::EngineStopped&) {
        co_return;  // the game is closing: no bar is left to show it
    } catch (const std::exception& e) {
        spdlog::error("cover of song {} failed: {}", musicId, e.what());
    }
    if (done) done(std::move(cover));
}

// The game's catalogue behind the screens' view of it.
class MusicManagerCatalog final : public SongCatalog {
public:
    SongInfo GetMusicItemById(std::string_view musicId) override {
        const MusicItem& item = MusicManager::Instance().GetMusicItemById(musicId);
        return SongInfo{item.musicId, item.musicName, item.singerName, item.style, item.unlockCost, item.ex_hot == "hot"};
    }
    SongProgress GetMusicData(std::string_view musicId) override {
        const MusicItem& item = MusicManager::Instance().GetMusicItemById(musicId);
        SongProgress p;
        p.musicId = item.musicId;
        // A song without a record yet reports the defaults: no stars, score 0, locked, not
        // finished and not liked.
        if (const auto& data = item.musicData) {
            p.starNum = data->starNum;
            p.bestScore = data->bestScore;
            p.isUnlock = data->isUnlock;
            p.isFinish = data->isFinish;
            p.isLike = data->isLike;
        }
        return p;
    }
    void SetMusicData(const SongProgress& progress) override {
        MusicItem& item = MusicManager::Instance().GetMusicItemById(progress.musicId);
        // The record keeps the flags the results screen does not touch.
        MusicData data = item.musicData ? *item.musicData : MusicData{};
        // isLike is not copied from progress, so a like the caller sets there has no effect;
        // SetLikeMusic is the call for that. The edits go into a copy, which is handed over whole
        // at the end.
        data.musicId = progress.musicId;
        data.starNum = progress.starNum;
        data.bestScore = progress.bestScore;
        data.isUnlock = progress.isUnlock;
        data.isFinish = progress.isFinish;
        MusicManager::Instance().SetMusicData(data);
    }
    std::vector<std::string> GetSettlementMusic(bool isUnlock) override {
        return MusicManager::Instance().GetSettlementMusic(isUnlock);
    }
    void UnlockMusic(std::string_view musicId) override { MusicManager::Instance().UnlockMusic(musicId); }
    void SetLikeMusic(std::string_view musicId, bool like) override { MusicManager::Instance().SetLikeMusic(musicId, like); }
    std::vector<std::string> GetMusicTableByName(MusicTableName name) override {
        std::vector<std::string> ids;
        const MusicList& list = MusicManager::Instance().GetMusicTableByName(name);
        ids.reserve(list.size());
        // Only identifiers leave this method, in the order of the rows, so the caller's list does
        // not depend on the manager's rows staying alive.
        for (const auto& row : list) ids.push_back(row->musicId);
        return ids;
    }
    void PlayMusic(std::string_view musicId, std::function<void()> started) override {
        engine::Spawn(PreviewThenReport(std::string(musicId), std::move(started)));
    }
    void StopMusic() override { MusicManager::Instance().StopMusic(); }
    bool CheckMusicExist(std::string_view musicId) override { return DownloadManager::Instance().CheckMusicExist(musicId); }
    void GetCdCover(std::string_view musicId, int maxSide, std::function<bool()> wanted,
                    std::function<void(std::shared_ptr<const engine::Texture>)> done) override {
        engine::Spawn(CoverThenReport(std::string(musicId), maxSide, std::move(wanted), std::move(done)));
    }
};

}  // namespace

SongCatalog& SongCatalog::Instance() {
    if (instance_) return *instance_;
    static MusicManagerCatalog game;  // holds nothing: it forwards to the music manager
    return game;
}

void SongCatalog::SetInstance(SongCatalog* catalog) {
    // Registers a reset that clears the pointer, so that a catalogue put in for one set of
    // services is not used after they end. The pointer is not owned: the caller keeps the object
    // alive while it is set. Null needs no reset.
    if (catalog) engine::Services::Adopt(typeid(SongCatalog), "SongCatalog", [] { instance_ = nullptr; });
    instance_ = catalog;
}

}  // namespace lumo
