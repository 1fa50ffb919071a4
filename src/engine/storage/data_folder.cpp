/*
 * Decides where the program keeps its data and creates that folder when it is needed. An override
 * wins, then $XDG_DATA_HOME, then the home folder from $HOME or the user database. The choice is
 * worked out afresh on each call, under one mutex that also guards the override and the folder
 * last made. Resolve only names the folder; Get also makes it and checks that it can be written.
 */
#include "engine/storage/data_folder.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "engine/storage/atomic_file.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "lumo";

struct State {
    std::mutex mutex;
    std::optional<fs::path> override;
    std::optional<fs::path> made;  // the folder last made by Get, so later calls skip the disk
};

State& state() {
    static State s;
    return s;
}

std::optional<fs::path> AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    fs::path p(value);
    // A relative value is treated like an unset one, since its meaning would shift with the
    // working directory.
    if (!p.is_absolute()) return std::nullopt;
    return p;
}

fs::path HomeFolder() {
    if (auto home = AbsoluteEnv("HOME")) return *home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    throw std::runtime_error("cannot find the data folder: $XDG_DATA_HOME and $HOME are unset and user " +
                             std::to_string(::getuid()) + " has no home folder (use --data-dir)");
}

// The caller must hold s.mutex; it is not recursive, so it cannot be taken again here.
fs::path ResolveLocked(const State& s) {
    if (s.override) return *s.override;
    if (auto xdg = AbsoluteEnv("XDG_DATA_HOME")) return *xdg / kFolderName;
    return HomeFolder() / ".local" / "share" / kFolderName;
}

}  // namespace

void DataFolder::SetOverride(const fs::path& folder) {
    if (folder.empty()) throw std::invalid_argument("the data folder cannot be an empty path");
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Made absolute now, so a later change of working directory does not move it.
    s.override = fs::absolute(folder).lexically_normal();
}

void DataFolder::ClearOverride() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.override.reset();
}

fs::path DataFolder::Resolve() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return ResolveLocked(s);
}

fs::path DataFolder::Get() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    fs::path folder = ResolveLocked(s);
    // A changed override or environment gives another path and fails this match, so ClearOverride
    // need not reset made.
    if (s.made == folder) return folder;
    CreateFolders(folder, 0700);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw std::system_error(errno, std::generic_category(),
                                "cannot write in the data folder '" + folder.string() + "'");
    // Set last, so after a failure the next call tries again.
    s.made = folder;
    return folder;
}

}  // namespace engine
