#include "app/profile_command.h"

#include <string>

#include "engine/storage/player_prefs.h"
#include "persistence/storage_util.h"
#include "progress/data_manager.h"
#include "progress/user_data.h"

namespace lumo::app {

namespace {

constexpr const char* kMusicDataKey = "musicData";

std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

struct StoredState {
    UserData userData;
    RecordStatus userStatus = RecordStatus::Absent;
    std::string userError;
    Json musicData = Json::array();
    RecordStatus musicStatus = RecordStatus::Absent;
    std::string musicError;
};

StoredState ReadState() {
    StoredState s;
    s.userStatus = StorageUtil::ParseRecord(StorageUtil::GetlocalStorage(DataManager::kUserDataKey), s.userData,
                                            &s.userError);
    Json music;
    s.musicStatus = StorageUtil::ParseRecord(StorageUtil::GetlocalStorage(kMusicDataKey), music, &s.musicError);
    if (s.musicStatus == RecordStatus::Loaded && !music.is_array()) {
        s.musicStatus = RecordStatus::Unreadable;
        s.musicError = "holds " + record_json::Describe(music) + ", not an array";
    }
    if (s.musicStatus == RecordStatus::Loaded) s.musicData = std::move(music);
    return s;
}

void Warn(std::ostream& err, const char* key, const std::string& error, const char* fallback) {
    err << "lumo: stored \"" << key << "\" is unreadable (" << error << "); the game would use " << fallback
        << "\n";
}

// One song's progress on a line: "id  stars 3  best 1200  unlocked played".
void PrintSong(const Json& song, std::ostream& out) {
    if (!song.is_object()) {
        out << "  " << Dump(song) << "\n";
        return;
    }
    auto text = [&](const char* name) {
        const Json* v = record_json::Find(song, name);
        return v ? (v->is_string() ? v->get<std::string>() : Dump(*v)) : std::string("-");
    };
    out << "  " << text("musicId") << "  stars " << text("starNum") << "  best " << text("bestScore");
    static constexpr std::pair<const char*, const char*> kFlags[] = {
        {"isUnlock", "unlocked"}, {"isPlayed", "played"}, {"isFinish", "finished"},
        {"isLike", "liked"},      {"isRecommend", "recommended"}, {"showNew", "new"}};
    for (const auto& [name, label] : kFlags) {
        const Json* v = record_json::Find(song, name);
        if (v && *v == true) out << "  " << label;
    }
    out << "\n";
}

void PrintText(const StoredState& s, std::ostream& out) {
    out << "store: " << engine::PlayerPrefs::Path().string() << "\n";
    out << "profile (\"userData\"): ";
    switch (s.userStatus) {
        case RecordStatus::Loaded: out << "stored\n"; break;
        case RecordStatus::Absent: out << "none stored, the defaults\n"; break;
        case RecordStatus::Unreadable: out << "unreadable, the defaults\n"; break;
    }
    const Json user = s.userData;
    for (const auto& [key, value] : user.items()) out << "  " << key << ": " << Dump(value) << "\n";

    out << "song progress (\"musicData\"): ";
    switch (s.musicStatus) {
        case RecordStatus::Loaded: out << s.musicData.size() << (s.musicData.size() == 1 ? " song\n" : " songs\n"); break;
        case RecordStatus::Absent: out << "none stored\n"; break;
        case RecordStatus::Unreadable: out << "unreadable\n"; break;
    }
    for (const Json& song : s.musicData) PrintSong(song, out);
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

    const StoredState s = ReadState();
    if (s.userStatus == RecordStatus::Unreadable)
        Warn(err, DataManager::kUserDataKey, s.userError, "the default profile");
    if (s.musicStatus == RecordStatus::Unreadable) Warn(err, kMusicDataKey, s.musicError, "default song progress");

    if (options.json) {
        Json report = Json::object();
        report["userData"] = s.userData;
        report["musicData"] = s.musicData;
        out << Dump(report) << "\n";
    } else {
        PrintText(s, out);
    }
    return 0;
}

}  // namespace lumo::app
