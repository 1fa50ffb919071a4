#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image/texture.h"

namespace lumo {

// One song as the results screen and its song bars show it.
struct SongInfo {
    std::string musicId;
    std::string musicName;
    std::string singerName;
    std::string style;  // "easy", "normal" or "hard"
    std::int32_t unlockCost = 0;
    bool hot = false;
};

// The player's progress on one song, the part the results screen reads and raises.
struct SongProgress {
    std::string musicId;
    std::int32_t starNum = 0;
    std::int32_t bestScore = 0;
    bool isUnlock = false;
    bool isFinish = false;
    bool isLike = false;
};

enum class MusicTableName : std::int32_t;

// What the results screen, the song bars and the start of a run need from the song catalogue,
// in one place: the game's catalogue is MusicManager (song_catalog.cpp), tests put their own in.
class SongCatalog {
public:
    virtual ~SongCatalog() = default;
    // Throws std::out_of_range for an identifier the catalogue does not hold.
    virtual SongInfo GetMusicItemById(std::string_view musicId) = 0;
    virtual SongProgress GetMusicData(std::string_view musicId) = 0;
    virtual void SetMusicData(const SongProgress& data) = 0;
    // The recommendation list (its first entry becomes recommended); may be empty.
    virtual std::vector<std::string> GetSettlementMusic(bool isUnlock) = 0;
    virtual void UnlockMusic(std::string_view musicId) = 0;
    // Stores the song's like at once (the "mine" list puts liked songs first).
    virtual void SetLikeMusic(std::string_view musicId, bool like) = 0;
    // Identifiers of the named list in the order the music screen shows it (sorted first).
    virtual std::vector<std::string> GetMusicTableByName(MusicTableName name) = 0;
    // Plays the song's preview; `started` runs once it plays (or once the catalogue gave up on it).
    virtual void PlayMusic(std::string_view musicId, std::function<void()> started) = 0;
    virtual void StopMusic() = 0;
    // Whether the song's audio is stored locally (a preview without it loads first).
    virtual bool CheckMusicExist(std::string_view musicId) = 0;
    // The cover picture, handed over when it is available (never within this call's frame for a
    // picture still to decode); null when there is none. `maxSide` (pixels) is the size it is
    // drawn at: a larger picture is shrunk to it; 0 keeps it whole. While it waits its turn, a
    // `wanted` (when given) that says no drops it: `done` gets null and nothing is fetched.
    virtual void GetCdCover(std::string_view musicId, int maxSide, std::function<bool()> wanted,
                            std::function<void(std::shared_ptr<const engine::Texture>)> done) = 0;

    // The catalogue in use: the one set, else the game's (MusicManager).
    static SongCatalog& Instance();
    // Null puts the game's catalogue back, as does the end of the owner of the services that was
    // current when it was set.
    static void SetInstance(SongCatalog* catalog);

private:
    static inline SongCatalog* instance_ = nullptr;
};

}  // namespace lumo
