/*
 * Stores JSON records as text in PlayerPrefs and handles the two ways that can go wrong. Flush
 * turns a refused save into a log line, a shared failing flag and a handler call, while
 * KeepUnreadable copies text that could not be parsed to a key of its own. Each concern has its
 * own process-wide state behind its own mutex.
 */
#include "persistence/storage_util.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <map>
#include <mutex>

#include <spdlog/spdlog.h>

#include "engine/storage/atomic_file.h"
#include "engine/storage/player_prefs.h"

namespace lumo {

namespace {

using engine::PlayerPrefs;

// The aside copy made for each key, so reading the same bad text twice keeps one copy.
struct KeptCopies {
    std::mutex mutex;
    // The transparent comparator lets find take a string_view without building a string. There is
    // one entry per key, holding only the latest unreadable text.
    std::map<std::string, std::pair<std::string, std::string>, std::less<>> byKey;  // key -> (text, aside key)
};

KeptCopies& keptCopies() {
    static KeptCopies kept;
    return kept;
}

struct SaveState {
    std::mutex mutex;
    // Separates the first refusal, logged as an error, from repeats, logged as warnings, and lets
    // the first success afterwards report the recovery.
    bool failing = false;
    StorageUtil::SaveFailureHandler handler;
};

SaveState& saveState() {
    static SaveState state;
    return state;
}

}  // namespace

void StorageUtil::SetlocalStorage(std::string_view key, const Json& value) {
    // A stray invalid UTF-8 byte in a string must not make the whole save fail.
    PlayerPrefs::SetString(key, value.dump(-1, ' ', false, Json::error_handler_t::replace));
    Flush();
}

bool StorageUtil::Flush() {
    SaveState& state = saveState();
    std::string reason;
    try {
        PlayerPrefs::Save();
    } catch (const std::runtime_error& e) {
        reason = e.what();
    }
    // Copied under the lock but called after it is released, so a handler may call SaveFailing or
    // SetSaveFailureHandler without deadlocking on the same mutex.
    SaveFailureHandler handler;
    {
        std::lock_guard lock(state.mutex);
        if (reason.empty()) {
            if (state.failing) spdlog::info("progress saved again; nothing was lost");
            state.failing = false;
            return true;
        }
        // The run never needs the save to have reached the disk: the values stay pending and the
        // next save writes them with its own.
        if (!state.failing)
            spdlog::error("progress not saved: {}; the game plays on and every later save tries again "
                          "(free some disk space, or make the data folder writable)",
                          reason);
        else
            spdlog::warn("progress still not saved: {}", reason);
        state.failing = true;
        handler = state.handler;
    }
    if (handler) handler(reason);
    return false;
}

bool StorageUtil::SaveFailing() {
    SaveState& state = saveState();
    std::lock_guard lock(state.mutex);
    return state.failing;
}

void StorageUtil::SetSaveFailureHandler(SaveFailureHandler handler) {
    SaveState& state = saveState();
    std::lock_guard lock(state.mutex);
    state.handler = std::move(handler);
}

std::string StorageUtil::GetlocalStorage(std::string_view key) { return PlayerPrefs::GetString(key, ""); }

bool StorageUtil::HasKey(std::string_view key) { return PlayerPrefs::HasKey(key); }

void StorageUtil::RemoveAllStorage() {
    spdlog::info("移除本地数据");
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Save();
    KeptCopies& kept = keptCopies();
    std::lock_guard lock(kept.mutex);
    // DeleteAll removed the aside copies along with everything else, so the notes about them go
    // too.
    kept.byKey.clear();
}

bool StorageUtil::ParseText(std::string_view text, Json& out) {
    // Json::parse throws on empty input, so blank text is sorted out first and counts as absent,
    // not as unreadable.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return false;
    out = Json::parse(text);
    return !out.is_null();
}

std::string StorageUtil::KeepUnreadable(std::string_view key, std::string_view text, std::string_view reason) {
    KeptCopies& kept = keptCopies();
    std::lock_guard lock(kept.mutex);

    const auto previous = kept.byKey.find(key);
    // The remembered copy is reused only if the text is the same and the aside key still exists
    // with that text. Otherwise a new copy is made.
    if (previous != kept.byKey.end() && previous->second.first == text && PlayerPrefs::HasKey(previous->second.second) &&
        PlayerPrefs::GetString(previous->second.second) == text) {
        spdlog::warn("stored \"{}\" is unreadable ({}); using the defaults (the text is kept under \"{}\")", key,
                     reason, previous->second.second);
        return previous->second.second;
    }

    const std::string base = std::string(key) + ".unreadable-" + engine::UtcFileStamp();
    std::string aside = base;
    // Looks for a key that is free or already holds this very text, so a different text is not
    // overwritten. If the base name is taken by other text, "-2" is tried, then "-3" and so on.
    for (int n = 2; PlayerPrefs::HasKey(aside) && PlayerPrefs::GetString(aside) != text; ++n)
        aside = base + "-" + std::to_string(n);

    spdlog::warn("stored \"{}\" is unreadable ({}); using the defaults and keeping the text under \"{}\"", key, reason,
                 aside);
    PlayerPrefs::SetString(aside, text);
    try {
        PlayerPrefs::Save();
    } catch (const std::exception& e) {
        spdlog::error("could not write the copy of \"{}\" to \"{}\": {}", key, aside, e.what());
    }
    // Recorded even when the save failed, since the copy was already set in PlayerPrefs and a
    // repeat read should not make another.
    kept.byKey.insert_or_assign(std::string(key), std::pair{std::string(text), aside});
    return aside;
}

}  // namespace lumo
