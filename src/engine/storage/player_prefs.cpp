#include "engine/storage/player_prefs.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <variant>

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include "engine/storage/atomic_file.h"
#include "engine/storage/data_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultFileName = "prefs.sqlite";

// Marks the file as ours in the database header, so another program's database is not taken for
// an empty store.
constexpr int kApplicationId = 0x4C554D4F;  // "LUMO"
constexpr int kSchemaVersion = 1;
// The value column has no declared type, so SQLite keeps each value as bound (integer, real, text);
// `kind` says which accessor it belongs to. A float NaN is stored as NULL (SQLite has no NaN).
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// A larger value would be refused by SQLite at Save and then stay pending forever.
constexpr std::size_t kMaxBytes = 64u << 20;

enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };
using Value = std::variant<std::int32_t, float, std::string>;  // index == Kind

using Unusable = StoreUnusable;

enum class Access { ReadWrite, ReadOnly };

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

struct Store {
    fs::path path;
    bool readOnly = false;  // opened read-only, or the file does not let us write
    bool onDisk = true;     // false: a read-only store of a file that does not exist
    Db db;
    Statement upsert;
    Statement erase;
    std::map<std::string, Value, std::less<>> values;
    std::set<std::string, std::less<>> dirty;  // keys set or deleted since the last save
    bool cleared = false;                      // DeleteAll since the last save
};

// An SQLite failure while opening. Only a file that is damaged or not a database is unusable;
// anything else (permissions, a read-only or full disk, I/O errors, contention, memory) is a
// problem of the place or the moment, and the file is left as it is.
[[noreturn]] void FailOpen(sqlite3* db, int rc, const std::string& what) {
    const std::string message = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) throw Unusable(message);
    throw std::runtime_error(message);
}

void Exec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) FailOpen(db, rc, sql);
}

Statement Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    Statement owned(s);
    if (rc != SQLITE_OK) FailOpen(db, rc, sql);
    return owned;
}

// The first column of the first row as text ("" when there is no row).
std::string QueryText(sqlite3* db, const char* sql) {
    Statement s = Prepare(db, sql);
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) FailOpen(db, rc, sql);
    const unsigned char* text = sqlite3_column_text(s.get(), 0);
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::int64_t QueryInt(sqlite3* db, const char* sql) {
    Statement s = Prepare(db, sql);
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) FailOpen(db, rc, sql);
    return sqlite3_column_int64(s.get(), 0);
}

std::string ColumnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

// Checks the file is whole and ours (or new and empty), then makes it ours when it may be written.
// False for an empty file that stays empty because it may not be written.
bool PrepareSchema(sqlite3* db, bool readOnly) {
    const std::string integrity = QueryText(db, "PRAGMA integrity_check");
    if (integrity != "ok") throw Unusable("integrity check failed: " + integrity);

    const std::int64_t objects = QueryInt(db, "SELECT count(*) FROM sqlite_schema");
    const std::int64_t appId = QueryInt(db, "PRAGMA application_id");
    const std::int64_t version = QueryInt(db, "PRAGMA user_version");
    if (objects == 0 && appId == 0 && version == 0) {
        if (readOnly) return false;
        Exec(db, "BEGIN IMMEDIATE");
        Exec(db, kCreateTable);
        Exec(db, ("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
        Exec(db, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
        Exec(db, "COMMIT");
        return true;
    }
    if (appId != kApplicationId) throw Unusable("not a preference store (application id " + std::to_string(appId) + ")");
    if (version != kSchemaVersion) throw Unusable("unknown store version " + std::to_string(version));
    const std::string table = QueryText(db, "SELECT sql FROM sqlite_schema WHERE type='table' AND name='prefs'");
    if (objects != 1 || table != kCreateTable) throw Unusable("unexpected schema");
    return true;
}

std::map<std::string, Value, std::less<>> LoadValues(sqlite3* db) {
    std::map<std::string, Value, std::less<>> values;
    Statement s = Prepare(db, "SELECT key, kind, value FROM prefs");
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        if (sqlite3_column_type(s.get(), 0) != SQLITE_TEXT || sqlite3_column_type(s.get(), 1) != SQLITE_INTEGER)
            throw Unusable("malformed row");
        std::string key = ColumnText(s.get(), 0);
        const std::int64_t kind = sqlite3_column_int64(s.get(), 1);
        const int type = sqlite3_column_type(s.get(), 2);
        if (kind == kInt && type == SQLITE_INTEGER) {
            const std::int64_t v = sqlite3_column_int64(s.get(), 2);
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                throw Unusable("integer out of range for key '" + key + "'");
            values.emplace(std::move(key), static_cast<std::int32_t>(v));
        } else if (kind == kFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
            values.emplace(std::move(key), static_cast<float>(sqlite3_column_double(s.get(), 2)));
        } else if (kind == kFloat && type == SQLITE_NULL) {
            values.emplace(std::move(key), std::numeric_limits<float>::quiet_NaN());
        } else if (kind == kString && type == SQLITE_TEXT) {
            values.emplace(std::move(key), ColumnText(s.get(), 2));
        } else {
            throw Unusable("malformed value for key '" + key + "'");
        }
    }
    if (rc != SQLITE_DONE) FailOpen(db, rc, "reading the preferences");
    return values;
}

std::unique_ptr<Store> OpenFile(const fs::path& path, Access access) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    const bool existed = fs::exists(status);
    auto store = std::make_unique<Store>();
    store->path = path;
    store->readOnly = access == Access::ReadOnly;
    if (access == Access::ReadOnly && !existed) {
        store->onDisk = false;
        return store;
    }
    // A folder (or a device, a socket) where the file should be can never become the store.
    if (existed && !fs::is_regular_file(fs::status(path, ec))) throw Unusable("not a regular file");

    const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    store->db.reset(raw);
    try {
        if (rc != SQLITE_OK) FailOpen(raw, rc, "opening");
        sqlite3* db = raw;
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 2000);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        Exec(db, "PRAGMA trusted_schema=OFF");
        // SQLite opens a file we may read but not write read-only; its values are still ours.
        if (sqlite3_db_readonly(db, "main") == 1 && !store->readOnly) {
            store->readOnly = true;
            spdlog::warn("preference store '{}' is read-only: it is read, but changes will not be saved", path.string());
        }

        if (!PrepareSchema(db, store->readOnly)) return store;  // an empty file, and it stays empty
        if (!store->readOnly) {
            // A rollback journal rather than WAL: both keep a commit all-or-nothing across a kill,
            // but with a rollback journal the store at rest is one file (nothing to lose when it is
            // copied or moved aside), it needs no shared-memory file, and our writes are few and
            // small, so WAL's speed buys nothing. synchronous=FULL syncs the journal and the file at
            // each commit, which makes a commit survive power loss too.
            if (QueryText(db, "PRAGMA journal_mode=DELETE") != "delete")
                throw std::runtime_error("cannot use a rollback journal");
            Exec(db, "PRAGMA synchronous=FULL");
        }

        store->values = LoadValues(db);
        store->upsert = Prepare(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)");
        store->erase = Prepare(db, "DELETE FROM prefs WHERE key = ?1");
    } catch (const Unusable& e) {
        if (existed) throw;
        // Nothing was there: the place itself is the problem, and moving nothing aside cannot help.
        throw std::runtime_error(e.what());
    }
    return store;
}

bool Taken(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Renames the file (with any journal SQLite left beside it, so the pair stays readable) to a free
// "<name>.corrupt-<UTC time>" name; an earlier aside copy is never replaced.
fs::path MoveAside(const fs::path& path) {
    const std::string base = path.string() + ".corrupt-" + engine::UtcFileStamp();
    static constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};
    std::string aside = base;
    for (int n = 2;; ++n) {
        bool free = !Taken(aside);
        for (const char* suffix : kCompanions) free = free && !Taken(aside + suffix);
        if (free) break;
        aside = base + "-" + std::to_string(n);
    }
    auto move = [&](const std::string& from, const std::string& to) {
        if (::rename(from.c_str(), to.c_str()) != 0)
            throw std::system_error(errno, std::generic_category(),
                                    "preference store '" + path.string() + "' is unusable and cannot be moved to '" +
                                        to + "'");
    };
    move(path.string(), aside);
    for (const char* suffix : kCompanions)
        if (Taken(path.string() + suffix)) move(path.string() + suffix, aside + suffix);
    return aside;
}

// The reason on one log line: SQLite's integrity report spans many.
std::string OneLine(std::string text) {
    constexpr std::size_t kMax = 300;
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::unique_ptr<Store> OpenOrRecover(const fs::path& path) {
    try {
        if (path.has_parent_path()) CreateFolders(path.parent_path(), 0700);
        try {
            return OpenFile(path, Access::ReadWrite);
        } catch (const Unusable& problem) {
            const fs::path aside = MoveAside(path);
            spdlog::warn("preference store '{}' is unusable ({}); moved it to '{}' and starting with empty preferences",
                         path.string(), OneLine(problem.what()), aside.string());
            return OpenFile(path, Access::ReadWrite);
        }
    } catch (const std::system_error&) {
        throw;  // already names the path
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot open the preference store '" + path.string() + "': " + e.what());
    }
}

std::unique_ptr<Store> OpenForReading(const fs::path& path) {
    try {
        return OpenFile(path, Access::ReadOnly);
    } catch (const Unusable& e) {
        throw Unusable("preference store '" + path.string() + "' is unusable: " + OneLine(e.what()));
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read the preference store '" + path.string() + "': " + OneLine(e.what()));
    }
}

struct Global {
    std::mutex mutex;
    std::optional<fs::path> file;  // chosen by Open; the data folder's store otherwise
    bool readOnly = false;         // chosen by OpenReadOnly
    std::unique_ptr<Store> store;
};

Global& global() {
    static Global g;
    return g;
}

Store& Current(Global& g) {
    // After a failed Open this retries (and reports) the chosen file rather than quietly using another.
    if (!g.store) {
        if (g.readOnly)
            g.store = OpenForReading(*g.file);
        else
            g.store = OpenOrRecover(g.file ? *g.file : DataFolder::Get() / kDefaultFileName);
    }
    return *g.store;
}

void Set(std::string_view key, Value value) {
    const std::size_t bytes = key.size() + (value.index() == kString ? std::get<kString>(value).size() : 0);
    if (bytes > kMaxBytes)
        throw std::length_error("preference '" + std::string(key.substr(0, 64)) + "' is too large (" +
                                std::to_string(bytes) + " bytes)");
    Global& g = global();
    std::lock_guard lock(g.mutex);
    Store& s = Current(g);
    auto it = s.values.find(key);
    if (it == s.values.end())
        s.values.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
    if (!s.dirty.contains(key)) s.dirty.emplace(key);
}

// The stored value of `key` if it has type T.
template <typename T>
std::optional<T> Get(std::string_view key) {
    Global& g = global();
    std::lock_guard lock(g.mutex);
    Store& s = Current(g);
    auto it = s.values.find(key);
    if (it == s.values.end()) return std::nullopt;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
}

void Bind(sqlite3_stmt* s, int index, std::string_view text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

void PlayerPrefs::Open(const fs::path& file) {
    if (file.empty()) throw std::invalid_argument("the preference store needs a file name");
    Global& g = global();
    std::lock_guard lock(g.mutex);
    g.store.reset();
    g.file = file;
    g.readOnly = false;
    g.store = OpenOrRecover(file);
}

void PlayerPrefs::OpenReadOnly(const fs::path& file) {
    if (file.empty()) throw std::invalid_argument("the preference store needs a file name");
    Global& g = global();
    std::lock_guard lock(g.mutex);
    g.store.reset();
    g.file = file;
    g.readOnly = true;
    g.store = OpenForReading(file);
}

fs::path PlayerPrefs::DefaultPath() { return DataFolder::Resolve() / kDefaultFileName; }

void PlayerPrefs::Close() {
    Global& g = global();
    std::lock_guard lock(g.mutex);
    g.store.reset();
    g.file.reset();
    g.readOnly = false;
}

fs::path PlayerPrefs::Path() {
    Global& g = global();
    std::lock_guard lock(g.mutex);
    return Current(g).path;
}

bool PlayerPrefs::FileExists() {
    Global& g = global();
    std::lock_guard lock(g.mutex);
    return Current(g).onDisk;
}

bool PlayerPrefs::HasKey(std::string_view key) {
    Global& g = global();
    std::lock_guard lock(g.mutex);
    return Current(g).values.contains(key);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Global& g = global();
    std::lock_guard lock(g.mutex);
    Store& s = Current(g);
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    if (!s.dirty.contains(key)) s.dirty.emplace(key);
}

void PlayerPrefs::DeleteAll() {
    Global& g = global();
    std::lock_guard lock(g.mutex);
    Store& s = Current(g);
    s.values.clear();
    s.dirty.clear();
    s.cleared = true;
}

std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    return Get<std::int32_t>(key).value_or(defaultValue);
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return Get<float>(key).value_or(defaultValue);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    if (auto v = Get<std::string>(key)) return std::move(*v);
    return std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) { Set(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Set(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

void PlayerPrefs::Save() {
    Global& g = global();
    std::lock_guard lock(g.mutex);
    Store& s = Current(g);
    if (!s.cleared && s.dirty.empty()) return;
    if (g.readOnly) throw std::logic_error("the preference store '" + s.path.string() + "' was opened read-only");
    if (!s.upsert) throw std::runtime_error("cannot save preferences to '" + s.path.string() + "': the file is read-only");
    sqlite3* db = s.db.get();

    std::string reason;
    auto exec = [&](const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        reason = sqlite3_errmsg(db);
        return false;
    };
    auto step = [&](sqlite3_stmt* statement) {
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        if (!done) reason = sqlite3_errmsg(db);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return done;
    };

    bool ok = exec("BEGIN IMMEDIATE");
    if (ok && s.cleared) ok = exec("DELETE FROM prefs");
    for (auto key = s.dirty.begin(); ok && key != s.dirty.end(); ++key) {
        auto it = s.values.find(*key);
        if (it == s.values.end()) {
            Bind(s.erase.get(), 1, *key);
            ok = step(s.erase.get());
            continue;
        }
        sqlite3_stmt* up = s.upsert.get();
        Bind(up, 1, *key);
        sqlite3_bind_int(up, 2, static_cast<int>(it->second.index()));
        if (const auto* i = std::get_if<std::int32_t>(&it->second)) {
            sqlite3_bind_int(up, 3, *i);
        } else if (const auto* f = std::get_if<float>(&it->second)) {
            if (std::isnan(*f))
                sqlite3_bind_null(up, 3);
            else
                sqlite3_bind_double(up, 3, *f);
        } else {
            Bind(up, 3, std::get<std::string>(it->second));
        }
        ok = step(up);
    }
    if (ok) ok = exec("COMMIT");
    if (!ok) {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw std::runtime_error("cannot save preferences to '" + s.path.string() + "': " + reason);
    }
    s.cleared = false;
    s.dirty.clear();
}

}  // namespace engine
