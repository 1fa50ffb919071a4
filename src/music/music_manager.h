#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/task.h"
#include "framework/core/singleton.h"
#include "persistence/record_json.h"

namespace engine {
class Texture;
}

namespace lumo {

// The player's progress on one song. Stored with every other song's under "musicData".
struct MusicData {
    std::string musicId;
    std::int32_t starNum = 0;
    std::int32_t bestScore = 0;
    bool isUnlock = false;
    bool isPlayed = false;
    bool isFinish = false;
    bool isLike = false;
    bool isRecommend = false;
    bool showNew = false;

    bool operator==(const MusicData&) const = default;
};

void to_json(Json& j, const MusicData& data);
// Keys missing from `j` keep the values already in `data`; wrong types throw RecordError.
void from_json(const Json& j, MusicData& data);

// Every song's progress as stored under "musicData": one JSON array of MusicData. The game and
// `lumo profile` both read it through this, so they agree on what is readable.
struct MusicDataList {
    std::vector<MusicData> records;
};
void to_json(Json& j, const MusicDataList& list);
// Anything but an array, or any row that is not a readable MusicData, throws RecordError naming
// the row: the stored text is then unreadable as a whole (and kept aside by the game).
void from_json(const Json& j, MusicDataList& list);

// One row of the remote music table. The three addresses are full URLs once the table is read
// (relative references in the table are resolved against the content server base address).
struct MusicItem {
    std::string musicId;
    std::string orderNumber;
    std::string musicName;
    std::string singerName;
    std::string coverFile;
    std::string style;
    std::string musicFile;
    std::string unlockType;
    std::int32_t unlockCost = 0;
    std::string json_LUMO;
    float ex_listen = 0.0f;
    std::string ex_hot;
    // The very record held in the catalogue's progress list: a change through either is both.
    std::shared_ptr<lumo::MusicData> musicData;
};

// Reads the table's keys by name; musicData is never read from the table.
void from_json(const Json& j, MusicItem& item);

// A filter over progress records: every present field must equal the record's.
struct MusicStatus {
    std::optional<std::int32_t> starNum = std::nullopt;
    std::optional<bool> isUnlock = std::nullopt;
    std::optional<bool> isPlayed = std::nullopt;
    std::optional<bool> isFinish = std::nullopt;
    std::optional<bool> isLike = std::nullopt;
    std::optional<bool> isRecommend = std::nullopt;

    bool Matches(const MusicData& data) const;
};

enum class MusicTableName : std::int32_t {
    allMusicTable = 0,
    myMusicTable = 1,
    hotMusicTable = 2,
};

using MusicList = std::vector<std::shared_ptr<MusicItem>>;

// The song catalogue: the remote music table joined with the player's stored progress, the lists
// the screens show, look-ups by song identifier, unlocking, likes, the next song to recommend and
// the preview on the music channel. Created on first use; it ends with the owner of the services.
class MusicManager final : public framework::Singleton<MusicManager> {
public:
    inline static constexpr const char* kMusicDataKey = "musicData";
    // Waits between failed fetches of the table: the first, then doubled up to the cap.
    inline static constexpr float kFirstRetryDelay = 0.5f;
    inline static constexpr float kMaxRetryDelay = 30.0f;

    // Whether the home screen may start a preview by itself.
    bool AutoPlayMusic = false;

    // True from a failed table fetch until a table arrives: the screens show the player that the
    // game is offline and still trying.
    bool offline() const { return _offline; }
    // While offline: why the last fetch of the table gave none, naming its address.
    const std::string& offlineReason() const { return _offlineReason; }
    // Told whenever offline() changes (the game shows a tip); empty for none.
    std::function<void(bool offline)> OnOfflineChanged;

    // Fetches the table and builds the catalogue. A fetch that fails is retried with a growing
    // delay until a table arrives; but when the last good table from the same address was kept,
    // the catalogue is built from it at once (songs whose audio and chart are kept then play) and
    // the fetch goes on in the background until the server answers. A table that arrives keeps
    // its copy for next time; the catalogue of this process stays as it was built. Table text that
    // is not a music table fails the task. Once the catalogue is built, a later call does nothing.
    engine::Task<void> Initialize();
    // Builds the catalogue from the fetched table, the songs of the player's own library (free,
    // on the "mine" list, after the table's songs) and the stored progress; once only. The table
    // may not use the library's identifiers (OwnLibrary::kIdPrefix), so the two never clash.
    void DealWithTable();

    // The named list, sorted in place first. Any other name throws "没有找到音乐列表".
    MusicList& GetMusicTableByName(MusicTableName name);
    // The first row with that identifier; throws std::out_of_range "没有找到音乐    <id>" if none.
    MusicItem& GetMusicItemById(std::string_view id);
    // Identifiers of the rows whose records match, in table order.
    std::vector<std::string> GetMusicByStatus(const MusicStatus& musicStatus) const;
    // The songs to offer next (unlocked or locked), best first; the first is marked recommended.
    std::vector<std::string> GetSettlementMusic(bool isUnlock);

    // A row that is not in the remote table (a chart played from a file): joins the built
    // catalogue unlocked, with its stored progress if there is any. Throws std::invalid_argument
    // for an identifier the catalogue already holds, std::logic_error before the table is built.
    void AddSongRow(MusicItem item);

    void UnlockMusic(std::string_view musicId);
    void SetLikeMusic(std::string_view musicId, bool like);
    // Copies `data` into the stored record with the same musicId (rows keep seeing it), then saves.
    void SetMusicData(const MusicData& data);

    // Plays the song's preview from its ex_listen time, looping, unless a run is loading or under
    // way. Completes with true; an unknown song or a failed download fails the task.
    engine::Task<bool> PlayMusic(std::string musicId);
    // The song's cover, decoded (cached by the download manager); with `maxSide`, shrunk so that
    // its longer side is at most that many pixels. `wanted` as for DownloadCoverTexture.
    engine::Task<std::shared_ptr<engine::Texture>> GetCdCover(std::string id, int maxSide = 0,
                                                              std::function<bool()> wanted = {});
    void StopMusic();

    // The fetched table, or none before a table arrived.
    const std::optional<MusicList>& DownloadMusicTable() const { return _downloadMusicTable; }
    const std::vector<std::shared_ptr<lumo::MusicData>>& AllMusicData() const { return _allMusicData; }

    // Reads a music table fetched from `address`: rows that are not a song (a key of the wrong
    // type, an identifier that cannot name a local file, an address that AddressRefusal refuses)
    // are logged with their index and the reason and left out; relative addresses are resolved
    // against `base`. None for blank text or JSON null; throws std::runtime_error naming `address`
    // for anything else that is not a music table, or for a table none of whose rows is a song.
    static std::optional<MusicList> ParseMusicTable(std::string_view text, std::string_view base,
                                                    std::string_view address);
    // `reference` as a full URL: itself when it has a scheme, else resolved against `base`.
    static std::string ResolveAddress(std::string_view base, std::string_view reference);
    // Why `address`, read from a table served from `base`, may not be fetched; none when it may.
    // A server names only http:// and https:// addresses, so that what it serves can never make
    // the game read a local file; file:// is taken only when `base` is itself file://.
    static std::optional<std::string> AddressRefusal(std::string_view base, std::string_view address);

    // The name of the table's kept copy (DownloadManager::TableCopyPath).
    inline static constexpr const char* kTableCopyName = "musicTable";

private:
    bool _offline = false;
    std::string _offlineReason;
    friend class framework::Singleton<MusicManager>;
    MusicManager() = default;

    struct FetchedTable {
        std::optional<MusicList> table;  // none when the fetch gave no table
        std::string text;
        std::string failure;  // why there is none, naming the address
    };
    // One fetch of the table. Touches no member, so it may outlive us.
    static engine::Task<FetchedTable> FetchTable(std::string base, std::string address);
    // The catalogue's table from the kept copy of `address`; false when there is none usable.
    bool UseTableCopy(const std::string& base, const std::string& address);
    // Fetches until the server answers, then keeps the copy and clears offline.
    static engine::Task<void> RetryInBackground(MusicManager* self, std::weak_ptr<int> alive, float delay);
    void SetOffline(bool offline);
    // Expires with the instance, so background work knows when it is gone.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);

    void ClearRecommend();
    // The songs of the player's own library (music/own_library.h), after the table's.
    void AddOwnSongs(const std::vector<MusicData>& stored);
    void SaveMusicData();
    MusicData* FindRecord(std::string_view musicId);

    std::optional<MusicList> _downloadMusicTable;
    std::vector<std::shared_ptr<lumo::MusicData>> _allMusicData;
    MusicList _myMusicTable;
    MusicList _allMusicTable;
    MusicList _hotMusicTable;
};

}  // namespace lumo
