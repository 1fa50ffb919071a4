#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace engine {

// Who may read a written file. Both are further narrowed by the process umask.
enum class FileAccess : mode_t {
    Private = 0600,  // only this user (stores, anything personal)
    Shared = 0644,   // readable by others (downloaded songs and covers)
};

// Replaces `path` with `bytes` so that a reader (or the next start after a crash or power cut) sees
// either the whole old file or the whole new one, never a torn mix: the bytes go to a fresh
// temporary file beside the target, which is synced, renamed over the target, and the folder is
// synced so the rename itself is durable. The target's folder must exist.
//
// On failure throws std::system_error naming the path and the step that failed; the temporary is
// removed and the old file is untouched. The one exception is a failure to sync the folder after the
// rename: the new content is then in place but its durability is not assured, and that is reported
// too. Safe to call from any thread; concurrent writers of the same path each win whole.
void WriteFileAtomic(const std::filesystem::path& path, std::span<const std::byte> bytes,
                     FileAccess access = FileAccess::Shared);
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     FileAccess access = FileAccess::Shared);

// mkdir -p: makes `folder` and every missing parent with `mode`; a folder that already exists is
// fine. Throws std::system_error naming the folder and the part that could not be made (for
// example a file in the way, or a read-only parent).
void CreateFolders(const std::filesystem::path& folder, mode_t mode = 0700);

// Removes the temporary files WriteFileAtomic leaves in `folder` when its process is killed
// mid-write: those of a process that no longer runs, and any older than a day (a process id may
// have been reused). Those of this process and of a live writer are left alone. Returns the names
// removed; a folder that cannot be listed removes nothing.
std::vector<std::string> RemoveStaleTemporaries(const std::filesystem::path& folder);

// The current UTC time as "YYYYMMDDTHHMMSSZ", for the names of files and records kept aside.
std::string UtcFileStamp();

}  // namespace engine
