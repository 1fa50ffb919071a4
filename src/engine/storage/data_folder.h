#pragma once

#include <filesystem>

namespace engine {

// The per-installation folder for everything the game keeps: the preference store, the log and
// the local copies of downloaded songs. $XDG_DATA_HOME/lumo, else ~/.local/share/lumo; an explicit
// folder (--data-dir) wins over both. Safe to use from any thread.
class DataFolder {
public:
    // Uses `folder` from now on (made absolute against the current folder, so a later chdir does not
    // move it). An empty path throws std::invalid_argument.
    static void SetOverride(const std::filesystem::path& folder);
    static void ClearOverride();

    // Where the folder is, without touching the disk. $XDG_DATA_HOME counts only when it is an
    // absolute path (relative values are invalid by the XDG rules); $HOME falls back to the
    // password database. Throws std::runtime_error when no home folder can be found.
    static std::filesystem::path Resolve();

    // The folder, made on first use (with missing parents, mode 0700). Throws std::system_error
    // naming the folder when it cannot be made or is not writable.
    static std::filesystem::path Get();
};

}  // namespace engine
