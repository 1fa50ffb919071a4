#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// The file exists but cannot be our store: not a database, damaged, someone else's schema, or a
// folder in the way. A store opened for writing moves such a file aside; a read-only one reports it.
class StoreUnusable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process-wide store of named preferences: 32-bit integers, floats and strings, kept in one
// SQLite file. Reads and sets work on memory; Save() writes every change since the last save in
// one durable transaction, so a kill or power cut at any instant leaves either all of the old
// values or all of the new ones on disk.
//
// The store opens on first use at <data folder>/prefs.sqlite unless Open() named another file. A
// file that cannot be our store (StoreUnusable) is renamed to "<name>.corrupt-<UTC time>", a warning
// names both paths, and the store starts empty. A file that is ours but cannot be opened or read
// for another reason (no permission, an I/O error, a full disk) is never moved: opening fails with
// std::runtime_error naming it. A store the process may read but not write opens read-only (with a
// warning) and every Save of a change then fails, leaving the file as it is.
//
// A key read with a type other than the one it was stored with answers the default. All calls are
// serialised by one lock; the game uses the store from its main thread.
class PlayerPrefs {
public:
    // Opens (or creates) the store in `file`, whose folder is made when missing. Unsaved changes of
    // a store open before are dropped. Throws std::runtime_error naming the file when it can be
    // neither opened nor moved aside, or when another process keeps it locked; later calls then
    // try that file again.
    static void Open(const std::filesystem::path& file);
    // Opens `file` for reading only, as a command that must change nothing does: no folder or file
    // is made, nothing is moved aside, and a missing file reads as an empty store. Sets stay in
    // memory; a Save with changes throws std::logic_error. Throws StoreUnusable when the file cannot
    // be our store and std::runtime_error when it cannot be read, both naming the file.
    static void OpenReadOnly(const std::filesystem::path& file);
    // Where the store is kept unless Open names another file: <data folder>/prefs.sqlite. Touches
    // nothing on disk.
    static std::filesystem::path DefaultPath();
    // Closes the store; unsaved changes are dropped, as they would be by the process ending. The
    // next use opens the default file.
    static void Close();
    // The file of the open store (opening the default one if none is open).
    static std::filesystem::path Path();
    // Whether the open store's file exists on disk (a read-only store of a missing file does not).
    static bool FileExists();

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});

    static void SetInt(std::string_view key, std::int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    // Writes the pending changes to disk. Nothing to write costs nothing. On failure throws
    // std::runtime_error naming the file; the disk keeps the old values and the changes stay
    // pending for the next Save.
    static void Save();
};

}  // namespace engine
