#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "persistence/record_json.h"

namespace lumo {

// What reading a stored record found.
enum class RecordStatus {
    Absent,      // no text (key missing, empty, or the JSON literal null): the record's defaults
    Loaded,      // the stored record
    Unreadable,  // text that is not the record: the defaults, with the text kept aside
};

// The game's door to stored preferences: records are kept as one-line JSON text under a key, and
// every write reaches the disk at once.
//
// A write the disk refuses (full, read-only, failing) does not stop the game: the failure is
// logged with its reason, the save-failure handler hears it (the game shows a tip), and the
// changes stay in memory for the next save, which writes them all. The store on disk keeps its
// last whole save meanwhile.
class StorageUtil {
public:
    using SaveFailureHandler = std::function<void(const std::string& reason)>;

    // Serialises `value` (anything with a to_json for Json) and stores it under `key`, flushed.
    template <class T>
    static void SetlocalStorage(std::string_view key, const T& value) {
        SetlocalStorage(key, Json(value));
    }
    static void SetlocalStorage(std::string_view key, const Json& value);
    // Writes every pending change to disk. False when the disk refused it (see above).
    static bool Flush();
    // Whether the last save was refused (until one succeeds).
    static bool SaveFailing();
    // Told of every refused save; empty for none.
    static void SetSaveFailureHandler(SaveFailureHandler handler);
    // The string under `key`, or "" when the key is absent.
    static std::string GetlocalStorage(std::string_view key);
    static bool HasKey(std::string_view key);
    // Deletes every key, the language choice included, and flushes.
    static void RemoveAllStorage();

    // Parses a stored text into a fresh record: keys missing from the text keep the record's
    // defaults and keys without a field are ignored. `out` holds the defaults unless Loaded; on
    // Unreadable `error` (when given) says what is wrong. Touches no store.
    template <class T>
    static RecordStatus ParseRecord(std::string_view text, T& out, std::string* error = nullptr) {
        out = T{};
        try {
            Json parsed;
            if (!ParseText(text, parsed)) return RecordStatus::Absent;
            T fresh{};
            if constexpr (std::is_same_v<T, Json>)
                fresh = std::move(parsed);
            else
                parsed.get_to(fresh);
            out = std::move(fresh);
            return RecordStatus::Loaded;
        } catch (const RecordError& e) {
            if (error) *error = e.what();
        } catch (const Json::exception& e) {
            if (error) *error = e.what();
        }
        return RecordStatus::Unreadable;
    }

    // Reads the record stored under `key`. Unreadable text is never thrown away: it is logged and
    // copied to KeepUnreadable's key, the main key is left as it is until a real save replaces it,
    // and `out` holds the defaults.
    template <class T>
    static RecordStatus ReadRecord(std::string_view key, T& out) {
        const std::string text = GetlocalStorage(key);
        std::string error;
        const RecordStatus status = ParseRecord(text, out, &error);
        if (status == RecordStatus::Unreadable) KeepUnreadable(key, text, error);
        return status;
    }

    // Logs that the text under `key` cannot be read (and why) and copies it, flushed, to
    // "<key>.unreadable-<UTC time>"; returns that key. The same text already kept by this process
    // is not copied again. A failing flush is logged, not thrown: the main key still holds the text.
    static std::string KeepUnreadable(std::string_view key, std::string_view text, std::string_view reason);

private:
    // False when the text holds no record (blank or null); throws Json::parse_error on bad JSON.
    static bool ParseText(std::string_view text, Json& out);
};

}  // namespace lumo
