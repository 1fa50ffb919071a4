/*
 * Builds the song catalogue: it fetches the remote music table, checks its rows, joins them with
 * the player's stored progress and adds the songs of the player's own library. Initialize has to
 * finish first; it runs FetchTable and ParseMusicTable, falls back to a kept copy when the fetch
 * gives no table, and hands over to DealWithTable, which fills the lists the queries use. These
 * lists share their rows through pointers, and a built row shares its progress record with
 * _allMusicData, so a change made in one place shows in the others. The setters change that shared
 * record and then write the whole set back to storage.
 */
#include "music/music_manager.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/image/texture.h"
#include "engine/scene/engine.h"
#include "engine/time/time.h"
#include "framework/core/event_center.h"
#include "music/audio_manager.h"
#include "music/download_manager.h"
#include "music/own_library.h"
#include "music/web_loader.h"
#include "persistence/storage_util.h"
#include "shared/game_config.h"
#include "shared/global_manager.h"

namespace lumo {

using record_json::Read;

// The key names here must stay the same as those from_json reads, since a key the reader does not
// know is progress lost at the next start.
void to_json(Json& j, const MusicData& data) {
    j = Json::object();
    j["musicId"] = data.musicId;
    j["starNum"] = data.starNum;
    j["bestScore"] = data.bestScore;
    j["isUnlock"] = data.isUnlock;
    j["isPlayed"] = data.isPlayed;
    j["isFinish"] = data.isFinish;
    j["isLike"] = data.isLike;
    j["isRecommend"] = data.isRecommend;
    j["showNew"] = data.showNew;
}

void from_json(const Json& j, MusicData& data) {
    record_json::RequireObject(j, "a song's progress");
    Read(j, "musicId", data.musicId);
    Read(j, "starNum", data.starNum);
    Read(j, "bestScore", data.bestScore);
    Read(j, "isUnlock", data.isUnlock);
    Read(j, "isPlayed", data.isPlayed);
    Read(j, "isFinish", data.isFinish);
    Read(j, "isLike", data.isLike);
    Read(j, "isRecommend", data.isRecommend);
    Read(j, "showNew", data.showNew);
}

void to_json(Json& j, const MusicDataList& list) {
    j = Json::array();
    for (const MusicData& record : list.records) j.push_back(record);
}

void from_json(const Json& j, MusicDataList& list) {
    if (!j.is_array()) throw RecordError("holds " + record_json::Describe(j) + ", not an array");
    // Rows are gathered in a local list and moved over at the end, so a row that throws leaves the
    // caller's list as it was.
    MusicDataList read;
    read.records.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        // Starts from the defaults, so a key missing from the stored row reads as 0 or false
        // rather than as the previous song's value.
        MusicData record;
        try {
            from_json(j[i], record);
        } catch (const RecordError& e) {
            // Adds the index to the message and throws again, so one unreadable row makes the
            // whole list unreadable.
            throw RecordError("song " + std::to_string(i) + ": " + e.what());
        }
        read.records.push_back(std::move(record));
    }
    list = std::move(read);
}

// A missing key leaves the field's default. For unlockCost that is 0, which DealWithTable takes as
// a free song.
void from_json(const Json& j, MusicItem& item) {
    record_json::RequireObject(j, "a music table row");
    Read(j, "musicId", item.musicId);
    Read(j, "orderNumber", item.orderNumber);
    Read(j, "musicName", item.musicName);
    Read(j, "singerName", item.singerName);
    Read(j, "coverFile", item.coverFile);
    Read(j, "style", item.style);
    Read(j, "musicFile", item.musicFile);
    Read(j, "unlockType", item.unlockType);
    Read(j, "unlockCost", item.unlockCost);
    Read(j, "json_LUMO", item.json_LUMO);
    Read(j, "ex_listen", item.ex_listen);
    Read(j, "ex_hot", item.ex_hot);
}

// A field that is not set passes, so a default MusicStatus matches every record. bestScore and
// showNew play no part in the filter.
bool MusicStatus::Matches(const MusicData& data) const {
    return (!starNum || *starNum == data.starNum) && (!isUnlock || *isUnlock == data.isUnlock) &&
           (!isPlayed || *isPlayed == data.isPlayed) && (!isFinish || *isFinish == data.isFinish) &&
           (!isLike || *isLike == data.isLike) && (!isRecommend || *isRecommend == data.isRecommend);
}

namespace {

// RFC 3986 scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
bool HasScheme(std::string_view ref) {
    // The casts to unsigned char matter: the cctype functions are undefined for the negative
    // values a plain char can hold for bytes outside ASCII.
    if (ref.empty() || !std::isalpha(static_cast<unsigned char>(ref[0]))) return false;
    for (std::size_t i = 1; i < ref.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(ref[i]);
        if (c == ':') return true;
        // A character that cannot be in a scheme ends the search, so in "songs/a:b" the slash is
        // met first and the text counts as a relative path, despite its colon.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// Gives the scheme in lower case, because schemes are compared without regard to case, or an empty
// string when there is none. HasScheme has already proved that the colon exists, so the find
// cannot miss.
std::string SchemeOf(std::string_view address) {
    if (!HasScheme(address)) return {};
    std::string scheme(address.substr(0, address.find(':')));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string_view path) {
    std::string in(path), out;
    // Drops the last segment of the output along with its slash. On an empty output it does
    // nothing, so "/../x" cannot climb above the root and becomes "/x".
    auto popSegment = [&out] {
        const auto slash = out.rfind('/');
        out.erase(slash == std::string::npos ? 0 : slash);
    };
    // Each pass either shortens the input or moves one segment to the output. For "/a/b/../c" the
    // output grows to "/a/b", the "/../" step cuts it back to "/a" and leaves "/c", and the result
    // is "/a/c".
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.erase(0, 3);
        } else if (in.starts_with("./")) {
            in.erase(0, 2);
        } else if (in.starts_with("/./")) {
            in.replace(0, 3, "/");
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../")) {
            in.replace(0, 4, "/");
            popSegment();
        } else if (in == "/..") {
            in = "/";
            popSegment();
        } else if (in == "." || in == "..") {
            in.clear();
        } else {
            // When the input starts with a slash the search begins after it, so the slash travels
            // with its segment and at least one character moves on each pass. Without that the
            // loop would not end.
            const auto next = in.find('/', in.front() == '/' ? 1 : 0);
            out += in.substr(0, next);
            in.erase(0, next == std::string::npos ? in.size() : next);
        }
    }
    return out;
}

// Waits on the engine's clock without blocking the frame.
engine::Task<void> WaitRealtime(double seconds) {
    // The deadline is fixed once, so slow frames do not add up to a longer wait. It can overrun by
    // up to a frame.
    const double until = engine::Time::realtimeSinceStartup() + seconds;
    while (engine::Time::realtimeSinceStartup() < until) co_await engine::NextFrame{};
}

}  // namespace

std::string MusicManager::ResolveAddress(std::string_view base, std::string_view reference) {
    // An empty reference stays empty instead of becoming the base address, which lets
    // ParseMusicTable tell a blank column from a filled one. A reference with its own scheme is
    // returned untouched, dot segments included.
    if (reference.empty() || HasScheme(reference)) return std::string(reference);
    if (!HasScheme(base)) throw std::invalid_argument("base address \"" + std::string(base) + "\" has no scheme");

    const auto colon = base.find(':');
    const std::string_view scheme = base.substr(0, colon);
    std::string_view rest = base.substr(colon + 1);
    std::string authority;
    const bool hasAuthority = rest.starts_with("//");
    if (hasAuthority) {
        // The search starts at 2 to step over the leading "//", which stays part of the authority
        // so that it can be put back as it was. A file address with no host gives an authority of
        // just "//".
        const auto end = rest.find_first_of("/?#", 2);
        authority = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    const std::string_view basePath = rest.substr(0, rest.find_first_of("?#"));
    // A reference that brings its own host takes only the scheme from the base.
    if (reference.starts_with("//")) return std::string(scheme) + ":" + std::string(reference);

    // The query and fragment are set aside before merging, so dots and slashes inside them are not
    // treated as path segments.
    const auto split = reference.find_first_of("?#");
    const std::string_view refPath = reference.substr(0, split);
    const std::string_view suffix = split == std::string_view::npos ? std::string_view{} : reference.substr(split);
    std::string merged;
    if (refPath.starts_with('/')) {
        merged = std::string(refPath);
    } else if (refPath.empty()) {
        // A reference that is only a query or fragment keeps the base's whole path; the base's own
        // query is dropped.
        merged = std::string(basePath);
    } else {
        // Replaces the last segment of the base path. With the base path "/data/table.json",
        // "img/a.png" merges to "/data/img/a.png", and "../a.png" merges to "/data/../a.png",
        // which RemoveDotSegments turns into "/a.png". When the base is a bare host, the added "/"
        // keeps the file name from running into the host name.
        const auto slash = basePath.rfind('/');
        if (slash != std::string_view::npos) merged = std::string(basePath.substr(0, slash + 1));
        else if (hasAuthority) merged = "/";
        merged += refPath;
    }
    return std::string(scheme) + ":" + authority + RemoveDotSegments(merged) + std::string(suffix);
}

// Judges by scheme alone, so the address has to be resolved first: a relative one has no scheme
// and falls through to the last refusal.
std::optional<std::string> MusicManager::AddressRefusal(std::string_view base, std::string_view address) {
    const std::string from = SchemeOf(base);
    const std::string to = SchemeOf(address);
    if (to == "http" || to == "https") return std::nullopt;
    if (to == "file" && from == "file") return std::nullopt;
    if (to == "file")
        return "a table served over " + from + " may name only http:// and https:// addresses, not local files";
    return "only http://, https:// and (from a local table) file:// addresses can be fetched";
}

std::optional<MusicList> MusicManager::ParseMusicTable(std::string_view text, std::string_view base,
                                                       std::string_view address) {
    const std::string where = "music table " + std::string(address);
    // Blank text has to be caught before parsing, since the parser would throw on it, and blank
    // means "no table" here rather than "broken table".
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::nullopt;
    Json parsed;
    try {
        parsed = Json::parse(text);
    } catch (const Json::exception& e) {  // out_of_range too, for numbers such as 1e400
        throw std::runtime_error(where + " is not JSON: " + e.what());
    }
    if (parsed.is_null()) return std::nullopt;
    if (!parsed.is_array())
        throw std::runtime_error(where + " is " + record_json::Describe(parsed) + ", not an array of songs");

    MusicList table;
    std::string firstRefusal;
    // The index counts rows of the source text, not of the result, so logged row numbers still fit
    // the table after earlier rows were left out.
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        auto item = std::make_shared<MusicItem>();
        // One bad row must not cost the player every other song.
        std::string refusal;
        // Both kinds of exception end up as text in refusal, so a wrong type, a bad identifier and
        // a reserved identifier share the one path below. The reserved prefix is kept out so that
        // AddOwnSongs can add its songs without looking for clashes.
        try {
            parsed[i].get_to(*item);
            DownloadManager::CheckMusicId(item->musicId);
            if (OwnLibrary::IsReservedId(item->musicId))
                throw std::invalid_argument("the identifier \"" + item->musicId + "\" starts with \"" +
                                            std::string(OwnLibrary::kIdPrefix) + "\", which only the player's own songs use");
        } catch (const RecordError& e) {
            refusal = e.what();
        } catch (const std::invalid_argument& e) {
            refusal = e.what();
        }
        if (!refusal.empty()) {
            spdlog::error("{}, row {}: {}; the song is left out", where, i, refusal);
            if (firstRefusal.empty()) firstRefusal = "row " + std::to_string(i) + ": " + refusal;
            continue;
        }
        // Resolved before the check below, because AddressRefusal needs a scheme to judge. From
        // here on the row holds full addresses.
        item->coverFile = ResolveAddress(base, item->coverFile);
        item->musicFile = ResolveAddress(base, item->musicFile);
        item->json_LUMO = ResolveAddress(base, item->json_LUMO);
        std::optional<std::string> refused;
        for (const auto& [column, value] : {std::pair<const char*, const std::string*>{"musicFile", &item->musicFile},
                                            {"json_LUMO", &item->json_LUMO},
                                            {"coverFile", &item->coverFile}}) {
            // A blank column names nothing to fetch, so it does not count against the row.
            if (value->empty()) continue;
            if (auto why = AddressRefusal(base, *value)) {
                refused = fmt::format("{} \"{}\" is refused: {}", column, *value, *why);
                break;
            }
        }
        if (refused) {
            // A song whose files would come from elsewhere is not played at all.
            spdlog::error("{}, row {} (song \"{}\"): {}; the song is left out", where, i, item->musicId, *refused);
            continue;
        }
        table.push_back(std::move(item));
    }
    // An empty array is a valid table with no songs and is returned as such. Only a table that had
    // rows and lost all of them is an error.
    if (table.empty() && !parsed.empty())
        throw std::runtime_error(where + ": none of its " + std::to_string(parsed.size()) + " rows is a usable song (" +
                                 firstRefusal + ")");
    return table;
}

// Both strings are taken by value so that they live in the coroutine's frame. The callback refers
// to them and to fetched, and all three stay valid while the load is awaited.
engine::Task<MusicManager::FetchedTable> MusicManager::FetchTable(std::string base, std::string address) {
    FetchedTable fetched;
    auto load = WebLoader::LoadAsync(address, [&fetched, &base, &address](const framework::WebRequestResult& r) {
        if (auto table = ParseMusicTable(r.text, base, address)) {
            fetched.table = std::move(*table);
            // The raw text is kept only once it has parsed, so what the callers store as the copy
            // has been read as a table at least once.
            fetched.text = r.text;
        }
    });
    const auto handler = co_await load;
    if (!fetched.table)
        fetched.failure = handler && handler->Result && !handler->Result->error.empty()
                              ? handler->Result->error
                              : "GET " + address + " gave no table (the text is blank or null)";
    co_return fetched;
}

// Puts the kept text through the same checks as a fetched table. It only sets _downloadMusicTable;
// the caller still has to run DealWithTable. On false the table is unchanged and Initialize goes
// on trying.
bool MusicManager::UseTableCopy(const std::string& base, const std::string& address) {
    const auto kept = DownloadManager::ReadTextCopy(DownloadManager::TableCopyPath(kTableCopyName), address);
    if (!kept) return false;
    try {
        auto table = ParseMusicTable(*kept, base, address + " (kept copy)");
        if (!table) return false;
        _downloadMusicTable = std::move(*table);
    } catch (const std::runtime_error& e) {
        spdlog::warn("{}; not used", e.what());
        return false;
    }
    spdlog::warn("offline: the songs come from the last music table {} sent; songs whose audio and chart are "
                 "kept play, and the table is fetched again in the background",
                 address);
    return true;
}

void MusicManager::SetOffline(bool offline) {
    // Repeated failures call this with true each time; only a real change gets through to the
    // listener.
    if (_offline == offline) return;
    // Set before the call, so a listener that asks offline() sees the new state.
    _offline = offline;
    if (OnOfflineChanged) OnOfflineChanged(offline);
}

engine::Task<void> MusicManager::Initialize() {
    if (!_allMusicTable.empty()) co_return;
    // A server that is down should not be hammered; the player waits on the loading screen anyway.
    float delay = kFirstRetryDelay;
    for (;;) {
        // The addresses are asked for again on each try, and the copy is read and stored under the
        // same address as the fetch it belongs to.
        const std::string base = GameConfig::Header();
        const std::string address = GameConfig::MusicTableAddress();
        auto fetched = co_await FetchTable(base, address);
        if (fetched.table) {
            _downloadMusicTable = std::move(fetched.table);
            DownloadManager::Instance().KeepTextCopy(DownloadManager::TableCopyPath(kTableCopyName), address,
                                                     std::move(fetched.text));
            break;
        }
        // The reason is stored before SetOffline, so a listener told of the change can already
        // read it.
        _offlineReason = fetched.failure;
        SetOffline(true);
        spdlog::warn("重新加载歌单!");
        if (UseTableCopy(base, address)) {
            DealWithTable();
            AutoPlayMusic = true;
            // The retry takes over the current delay and holds only a weak reference to _alive, so
            // it does not keep the manager in existence. This task then completes, and the game
            // can start with the kept table.
            engine::Spawn(RetryInBackground(this, _alive, delay));
            co_return;
        }
        spdlog::info("music table {} unavailable; next try in {} s", address, delay);
        co_await WaitRealtime(delay);
        // With the present constants the waits are 0.5, 1, 2, 4, 8 and 16 seconds, then 30, since
        // 32 is over the cap.
        delay = std::min(delay * 2.0f, kMaxRetryDelay);
    }
    SetOffline(false);
    _offlineReason.clear();
    DealWithTable();
    AutoPlayMusic = true;
}

// Static, with the manager passed as a plain pointer, because the manager may be gone after any
// co_await. Each wait is therefore followed by a test of alive before self is used; a new co_await
// here needs the same test.
engine::Task<void> MusicManager::RetryInBackground(MusicManager* self, std::weak_ptr<int> alive, float delay) {
    try {
        for (;;) {
            co_await WaitRealtime(delay);
            if (alive.expired()) co_return;
            const std::string base = GameConfig::Header();
            const std::string address = GameConfig::MusicTableAddress();
            FetchedTable fetched;
            try {
                fetched = co_await FetchTable(base, address);
            } catch (const engine::EngineStopped&) {
                throw;
            } catch (const std::runtime_error& e) {
                spdlog::warn("{}", e.what());  // the server answers with something that is no table
            }
            if (alive.expired()) co_return;
            if (fetched.table) {
                // Only the kept copy is renewed. The rows already handed out stay in use, so the
                // lists do not change under the screens.
                DownloadManager::Instance().KeepTextCopy(DownloadManager::TableCopyPath(kTableCopyName), address,
                                                         std::move(fetched.text));
                spdlog::info("music table {} answers again; changes to it show at the next start", address);
                self->SetOffline(false);
                self->_offlineReason.clear();
                co_return;
            }
            self->_offlineReason = fetched.failure;
            delay = std::min(delay * 2.0f, kMaxRetryDelay);
        }
    } catch (const engine::EngineStopped&) {
        // The game is closing; there is nobody left to tell.
    }
}

void MusicManager::DealWithTable() {
    // Runs once: a second pass would append every row again. Without a table it does nothing.
    if (!_allMusicTable.empty() || !_downloadMusicTable) return;
    const std::vector<std::string> unlockList = GlobalManager::Instance().UnlcokMusicList;

    MusicDataList storedList;
    StorageUtil::ReadRecord(kMusicDataKey, storedList);
    const std::vector<MusicData>& stored = storedList.records;

    for (const auto& row : *_downloadMusicTable) {
        auto record = std::make_shared<MusicData>();
        record->musicId = row->musicId;
        const auto found = std::find_if(stored.begin(), stored.end(),
                                        [&](const MusicData& d) { return d.musicId == row->musicId; });
        // The whole stored record is copied over the fresh one. A song with no stored progress
        // keeps the defaults and its identifier.
        if (found != stored.end()) *record = *found;
        // This only switches the unlock on. A song stored as unlocked stays so even if the table
        // now gives it a cost.
        if (row->unlockCost == 0 || std::find(unlockList.begin(), unlockList.end(), row->musicId) != unlockList.end())
            record->isUnlock = true;
        row->musicData = record;
        _allMusicData.push_back(record);
        _allMusicTable.push_back(row);
        if (record->isUnlock) _myMusicTable.push_back(row);
        if (row->ex_hot == "hot") _hotMusicTable.push_back(row);
    }
    // Has to come after the loop: it appends to _downloadMusicTable, which would invalidate the
    // loop's iterators. It also puts the player's songs behind the table's.
    AddOwnSongs(stored);
    // Clears the marks that came in with the stored progress, so recommendations start afresh with
    // each run of the game.
    ClearRecommend();
}

void MusicManager::AddOwnSongs(const std::vector<MusicData>& stored) {
    OwnLibrary::Loaded library = OwnLibrary::Load();
    // A problem is logged but does not stop the work; whatever songs were loaded are still added.
    if (!library.problem.empty()) spdlog::error("{}", library.problem);
    for (const OwnSong& song : library.songs) {
        auto row = std::make_shared<MusicItem>();
        // Everything that may fail for a song is done before the lists are touched, so a song that
        // throws is left out whole and the next one goes on.
        try {
            const auto audio = OwnLibrary::AudioPath(song.id, song.audio);
            const auto cover = OwnLibrary::CoverPath(song.id, song.cover);
            const auto chart = OwnLibrary::ChartPath(song.id, song.style);
            row->musicId = song.id;
            row->orderNumber = "0";
            row->musicName = song.title;
            row->singerName = song.artist;
            row->style = song.style;
            row->unlockType = "own";
            row->unlockCost = 0;
            // The files are given as addresses, like those of a table row, so PlayMusic and
            // GetCdCover need no separate path for these songs.
            row->musicFile = "file://" + audio.string();
            row->coverFile = "file://" + cover.string();
            row->json_LUMO = "file://" + chart.string();
            DownloadManager::Instance().KeepLocalFiles(song.id, audio, cover);
        } catch (const std::exception& e) {
            spdlog::error("song {} of the library is left out: {}", song.id, e.what());
            continue;
        }
        auto record = std::make_shared<MusicData>();
        record->musicId = song.id;
        const auto found = std::find_if(stored.begin(), stored.end(), [&](const MusicData& d) { return d.musicId == song.id; });
        if (found != stored.end()) *record = *found;
        // The player's own songs are free, and theirs: always on the "mine" list.
        record->isUnlock = true;
        row->musicData = record;
        // Joins the downloaded table as well, because GetMusicItemById and GetMusicByStatus search
        // that list and not _allMusicTable.
        _downloadMusicTable->push_back(row);
        _allMusicData.push_back(record);
        _allMusicTable.push_back(row);
        _myMusicTable.push_back(row);
    }
}

void MusicManager::AddSongRow(MusicItem item) {
    if (!_downloadMusicTable || _allMusicTable.empty()) throw std::logic_error("a song row added before the music table was built");
    if (FindRecord(item.musicId)) throw std::invalid_argument("the catalogue already holds a song \"" + item.musicId + "\"");
    // Storage is read again because DealWithTable kept only the records of its own rows; progress
    // for this identifier may still lie there.
    MusicDataList storedList;
    StorageUtil::ReadRecord(kMusicDataKey, storedList);
    const std::vector<MusicData>& stored = storedList.records;
    auto record = std::make_shared<MusicData>();
    record->musicId = item.musicId;
    const auto found = std::find_if(stored.begin(), stored.end(), [&](const MusicData& d) { return d.musicId == item.musicId; });
    if (found != stored.end()) *record = *found;
    record->isUnlock = true;
    // The item is moved from here, so each use of item.musicId has to stay above this line.
    auto row = std::make_shared<MusicItem>(std::move(item));
    row->musicData = record;
    // Nothing is saved at this point; the new record is written with the next change to any song's
    // progress.
    _downloadMusicTable->push_back(row);
    _allMusicData.push_back(record);
    _allMusicTable.push_back(row);
    _myMusicTable.push_back(row);
}

// Returns the live member, so a later call can reorder the list a caller still holds. The sorts
// are stable: equal songs keep the order they had before. _downloadMusicTable is left alone, so
// table order survives there.
MusicList& MusicManager::GetMusicTableByName(MusicTableName name) {
    const auto locked = [](const std::shared_ptr<MusicItem>& item) { return !item->musicData->isUnlock; };
    switch (name) {
        case MusicTableName::allMusicTable: {
            const auto& top = GlobalManager::Instance().TopMusicList;
            // A song's place in TopMusicList, or the largest int32 when it is not in it. With a
            // top list of b, a the ranks are b 0, a 1, and any other song comes after both.
            const auto rank = [&top](const std::string& id) -> std::int64_t {
                const auto it = std::find(top.begin(), top.end(), id);
                return it == top.end() ? std::numeric_limits<std::int32_t>::max() : it - top.begin();
            };
            // Locked songs come first, and the rank decides only among songs of the same lock
            // state.
            std::stable_sort(_allMusicTable.begin(), _allMusicTable.end(), [&](const auto& a, const auto& b) {
                if (locked(a) != locked(b)) return locked(a);
                return rank(a->musicId) < rank(b->musicId);
            });
            return _allMusicTable;
        }
        case MusicTableName::myMusicTable:
            std::stable_sort(_myMusicTable.begin(), _myMusicTable.end(), [](const auto& a, const auto& b) {
                return a->musicData->isLike && !b->musicData->isLike;
            });
            return _myMusicTable;
        case MusicTableName::hotMusicTable:
            std::stable_sort(_hotMusicTable.begin(), _hotMusicTable.end(),
                             [&](const auto& a, const auto& b) { return locked(a) && !locked(b); });
            return _hotMusicTable;
    }
    // Reached only when a number outside the enum was cast to it.
    throw std::invalid_argument("没有找到音乐列表");
}

// The reference is to the shared row itself, so it stays good when the list grows: only the
// pointers move. Before a table has arrived every identifier is unknown and throws.
MusicItem& MusicManager::GetMusicItemById(std::string_view id) {
    if (_downloadMusicTable)
        for (const auto& row : *_downloadMusicTable)
            if (row->musicId == id) return *row;
    throw std::out_of_range("没有找到音乐    " + std::string(id));
}

std::vector<std::string> MusicManager::GetMusicByStatus(const MusicStatus& musicStatus) const {
    std::vector<std::string> ids;
    if (!_downloadMusicTable) return ids;
    // Rows have no record between the arrival of the table and DealWithTable, so those without one
    // are passed over.
    for (const auto& row : *_downloadMusicTable)
        if (row->musicData && musicStatus.Matches(*row->musicData)) ids.push_back(row->musicId);
    return ids;
}

std::vector<std::string> MusicManager::GetSettlementMusic(bool isUnlock) {
    // Once each song of this lock state has been recommended, all marks are cleared and the round
    // starts again. With two unplayed songs a and b, the calls return a, b, then b alone, then a,
    // b again.
    if (GetMusicByStatus({.isUnlock = isUnlock, .isRecommend = false}).empty()) ClearRecommend();

    std::vector<std::string> list;
    // The filter is taken by value and these two fields are set for each group, so the calls below
    // name only what sets their group apart.
    auto append = [&](MusicStatus status) {
        status.isUnlock = isUnlock;
        status.isRecommend = false;
        const auto ids = GetMusicByStatus(status);
        list.insert(list.end(), ids.begin(), ids.end());
    };
    if (isUnlock) {
        // Never played, then played but never completed, then completed by stars.
        append({.isPlayed = false, .isFinish = false});
        append({.isPlayed = true, .isFinish = false});
        // One group for each star count, lowest first, so the songs with the most room to improve
        // are offered earlier.
        for (std::int32_t stars = 1; stars <= 5; ++stars) append({.starNum = stars, .isPlayed = true, .isFinish = true});
    } else {
        append({});
    }

    if (!list.empty()) {
        // Works on a copy and goes through SetMusicData, so the mark is saved too. The marked song
        // is still first in the list returned now, and is left out of the next one.
        MusicData data = *GetMusicItemById(list.front()).musicData;
        data.isRecommend = true;
        SetMusicData(data);
    }
    return list;
}

void MusicManager::UnlockMusic(std::string_view musicId) {
    if (MusicData* record = FindRecord(musicId)) record->isUnlock = true;
    // Rebuilt from the table rather than appended to, so unlocking a song twice does not list it
    // twice. The list goes back to table order until it is next sorted.
    MusicList mine;
    if (_downloadMusicTable) {
        for (const auto& row : *_downloadMusicTable) {
            if (!row->musicData) continue;
            // FindRecord reaches only the first record with this identifier; this also covers
            // later rows that repeat it and hold records of their own.
            if (row->musicId == musicId) row->musicData->isUnlock = true;
            if (row->musicData->isUnlock) mine.push_back(row);
        }
    }
    _myMusicTable = std::move(mine);
    SaveMusicData();
}

void MusicManager::SetLikeMusic(std::string_view musicId, bool like) {
    // The record found here is normally the one the row below points to, so the second assignment
    // repeats the same value.
    if (MusicData* record = FindRecord(musicId)) record->isLike = like;
    if (_downloadMusicTable) {
        for (const auto& row : *_downloadMusicTable) {
            if (row->musicId != musicId) continue;
            if (row->musicData) row->musicData->isLike = like;
            break;
        }
    }
    SaveMusicData();
}

void MusicManager::SetMusicData(const MusicData& data) {
    // Copied into the record rather than replacing it, so the song's row keeps seeing it.
    if (MusicData* record = FindRecord(data.musicId)) *record = data;
    SaveMusicData();
}

engine::Task<bool> MusicManager::PlayMusic(std::string musicId) {
    AutoPlayMusic = true;
    auto& global = GlobalManager::Instance();
    global.PlayingMusicId = musicId;
    const MusicItem& item = GetMusicItemById(musicId);
    // The address and start time are copied out before the wait, so nothing after it depends on
    // the row.
    const std::string address = item.musicFile;
    const float startTime = item.ex_listen;
    auto clip = co_await DownloadManager::Instance().DownloadAudioClip(address, musicId);
    // A run may have begun loading while the audio was on its way; its music comes first.
    if (!GlobalManager::Instance().IsGaming) {
        AudioManager::Instance().PlayMusic(std::move(clip), true, startTime, {}, true);
        GlobalManager::Instance().MusicIsPlaying = true;
        framework::EventCenter::Instance().Notice(framework::EventID::SetMusicInform, musicId);
    }
    co_return true;
}

// The identifier is taken by value because the caller's string may be gone while the download is
// awaited. An unknown one throws through GetMusicItemById and fails the task.
engine::Task<std::shared_ptr<engine::Texture>> MusicManager::GetCdCover(std::string id, int maxSide,
                                                                         std::function<bool()> wanted) {
    const MusicItem& item = GetMusicItemById(id);
    const std::string address = item.coverFile;
    co_return co_await DownloadManager::Instance().DownloadCoverTexture(address, id, "jpg", maxSide, std::move(wanted));
}

void MusicManager::StopMusic() {
    AudioManager::Instance().StopMusic();
    auto& global = GlobalManager::Instance();
    global.MusicIsPlaying = false;
    global.PlayingMusicId.clear();
}

// Changes memory only; the cleared marks reach storage with the next save.
void MusicManager::ClearRecommend() {
    if (!_downloadMusicTable) return;
    for (const auto& row : *_downloadMusicTable)
        if (row->musicData) row->musicData->isRecommend = false;
}

void MusicManager::SaveMusicData() {
    // Before the catalogue is built the list is empty, and writing it would wipe every song's
    // stored progress.
    if (!_downloadMusicTable) {
        spdlog::warn("song progress not saved: the music table has not arrived yet");
        return;
    }
    // Writes all records each time, as the plain array that MusicDataList reads back.
    Json records = Json::array();
    for (const auto& record : _allMusicData) records.push_back(*record);
    StorageUtil::SetlocalStorage(kMusicDataKey, records);
}

// Returns the shared record itself, so writing through the pointer also changes what the song's
// row shows. Callers have to test for null, which means the identifier is unknown or the catalogue
// is not built yet.
MusicData* MusicManager::FindRecord(std::string_view musicId) {
    for (const auto& record : _allMusicData)
        if (record->musicId == musicId) return record.get();
    return nullptr;
}

}  // namespace lumo
