/*
 * Shows or deletes what the game has stored about the player. A reset goes straight to the storage
 * and returns before any reading. Otherwise the store is opened read-only, both records are parsed
 * into one StoredState and the store is closed; the report is then written from that copy.
 * Problems go to the error stream, so the output stream holds just the report.
 */
#include "app/profile_command.h"

#include <filesystem>
#include <string>

#include "engine/storage/player_prefs.h"
#include "music/music_manager.h"
#include "persistence/storage_util.h"
#include "progress/data_manager.h"
#include "progress/user_data.h"

namespace lumo::app {

namespace {

// Stored text may hold bytes that are not UTF-8; replace puts a substitute character there, where
// the default handler would throw. An indent of -1 keeps the result on one line.
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

struct StoredState {
    std::filesystem::path store;
    bool stored = false;  // the store's file exists
    UserData userData;
    RecordStatus userStatus = RecordStatus::Absent;
    std::string userError;
    MusicDataList musicData;
    RecordStatus musicStatus = RecordStatus::Absent;
    std::string musicError;
};

// Through the readers the game uses, so what is shown is what the game would load.
StoredState ReadState() {
    StoredState s;
    s.store = engine::PlayerPrefs::Path();
    s.stored = engine::PlayerPrefs::FileExists();
    // The status is kept beside the record so that the report can tell stored values from
    // defaults.
    s.userStatus = StorageUtil::ParseRecord(StorageUtil::GetlocalStorage(DataManager::kUserDataKey), s.userData,
                                            &s.userError);
    s.musicStatus = StorageUtil::ParseRecord(StorageUtil::GetlocalStorage(MusicManager::kMusicDataKey), s.musicData,
                                             &s.musicError);
    return s;
}

void Warn(std::ostream& err, const char* key, const std::string& error, const char* fallback) {
    err << "lumo: stored \"" << key << "\" is unreadable (" << error << "); the game would use " << fallback
        << "\n";
}

// One song's progress on a line: "id  stars 3  best 1200  unlocked played".
void PrintSong(const MusicData& song, std::ostream& out) {
    out << "  " << song.musicId << "  stars " << song.starNum << "  best " << song.bestScore;
    // Only the flags that are set print their label, in this order, so a song with none ends after
    // its best score.
    const std::pair<bool, const char*> flags[] = {{song.isUnlock, "unlocked"}, {song.isPlayed, "played"},
                                                  {song.isFinish, "finished"}, {song.isLike, "liked"},
                                                  {song.isRecommend, "recommended"}, {song.showNew, "new"}};
    for (const auto& [set, label] : flags)
        if (set) out << "  " << label;
    out << "\n";
}

void PrintText(const StoredState& s, std::ostream& out) {
    out << "store: " << s.store.string() << (s.stored ? "" : " (none yet: nothing has been saved)") << "\n";
    out << "profile (\"userData\"): ";
    switch (s.userStatus) {
        case RecordStatus::Loaded: out << "stored\n"; break;
        case RecordStatus::Absent: out << "none stored, the defaults\n"; break;
        case RecordStatus::Unreadable: out << "unreadable, the defaults\n"; break;
    }
    // Listing the profile through its JSON form means that a field added to that conversion shows
    // up here with no edit.
    const Json user = s.userData;
    for (const auto& [key, value] : user.items()) out << "  " << key << ": " << Dump(value) << "\n";

    out << "song progress (\"musicData\"): ";
    const std::size_t songs = s.musicData.records.size();
    switch (s.musicStatus) {
        case RecordStatus::Loaded: out << songs << (songs == 1 ? " song\n" : " songs\n"); break;
        case RecordStatus::Absent: out << "none stored\n"; break;
        case RecordStatus::Unreadable: out << "unreadable, the defaults\n"; break;
    }
    for (const MusicData& song : s.musicData.records) PrintSong(song, out);
}

}  // namespace

int RunProfile(const ProfileOptions& options, std::ostream& out, std::ostream& err) {
    if (options.reset) {
        if (!options.yes) {
            err << "lumo: profile --reset deletes the stored profile, the song progress and the language choice; "
                   "add --yes to do it\n";
            return 2;
        }
        const std::string path = engine::PlayerPrefs::Path().string();
        StorageUtil::RemoveAllStorage();
        out << "removed every stored preference from " << path << "\n";
        return 0;
    }

    // Reading changes nothing: no folder or store is made, and a store that is read-only, or one
    // the game would move aside, stays where and as it is.
    const std::filesystem::path store = engine::PlayerPrefs::DefaultPath();
    StoredState s;
    s.store = store;
    // Holds when the store cannot be opened: the text must not say then that nothing has been
    // saved. A successful ReadState replaces the whole struct, this flag included.
    s.stored = true;
    {
        // Closed again afterwards, so a later use in this process opens the store as usual.
        struct CloseAfter {
            // Runs after the catch below too, so a failed open is also followed by Close.
            ~CloseAfter() { engine::PlayerPrefs::Close(); }
        } closeAfter;
        try {
            engine::PlayerPrefs::OpenReadOnly(store);
            s = ReadState();
        } catch (const engine::StoreUnusable& e) {
            // The assignment did not happen, so s still holds the defaults with both records
            // Absent; the report goes on from them and the exit code stays 0.
            err << "lumo: " << e.what() << "; the game would move it aside and start with the defaults\n";
        }
    }
    if (s.userStatus == RecordStatus::Unreadable)
        Warn(err, DataManager::kUserDataKey, s.userError, "the default profile");
    if (s.musicStatus == RecordStatus::Unreadable)
        Warn(err, MusicManager::kMusicDataKey, s.musicError, "default song progress (and keep the text aside)");

    if (options.json) {
        Json report = Json::object();
        // The object carries no status: an absent record looks like any other here, and an
        // unreadable one is told only by the warnings above.
        report["userData"] = s.userData;
        report["musicData"] = s.musicData;
        out << Dump(report) << "\n";
    } else {
        PrintText(s, out);
    }
    return 0;
}

}  // namespace lumo::app
