/*
 * Replaces files by way of a temporary beside the target, and sweeps up temporaries that killed
 * processes left. Both halves share one naming scheme: TemporaryName puts the process id in the
 * name and TemporaryWriter reads it back, so the two must change together. A write has to go in
 * the order write, sync, close, rename, sync folder, because a rename that reached the disk ahead
 * of the bytes could expose an incomplete file. Creating folders and stamping names with UTC time
 * are separate helpers.
 */
#include "engine/storage/atomic_file.h"

#include <ctime>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(int error, const fs::path& path, std::string_view step) {
    throw std::system_error(error, std::generic_category(),
                            "cannot write '" + path.string() + "': " + std::string(step));
}

// Closes a descriptor once, keeping errno of the failure being reported intact.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
    }
    int get() const { return fd_; }
    // Closes now and reports the result: on some file systems close is where a write error shows.
    int Close() {
        const int rc = ::close(fd_);
        // Forgotten even when close fails, so the destructor does not close the number again;
        // another thread may have been given it by then.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// A name nobody else will pick: the process, a per-process counter and the clock. O_EXCL still
// guards against a leftover from an earlier process that happened to have the same id.
std::string TemporaryName(const fs::path& target, unsigned attempt) {
    static std::atomic<unsigned long> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + "-" + std::to_string(ticks) + "-" + std::to_string(attempt);
}

// The writer's process id if `name` is a temporary of TemporaryName's form:
// ".<target>.tmp-<pid>-<counter>-<ticks>-<attempt>".
std::optional<pid_t> TemporaryWriter(std::string_view name) {
    if (!name.starts_with('.')) return std::nullopt;
    // The last mark is taken, since the target's own name may contain ".tmp-" too. A position
    // below 2 would mean an empty target name.
    const auto mark = name.rfind(".tmp-");
    if (mark == std::string_view::npos || mark < 2) return std::nullopt;
    std::string_view rest = name.substr(mark + 5);
    unsigned long long fields[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest.front()))) return std::nullopt;
        std::size_t n = 0;
        unsigned long long value = 0;
        while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) {
            // Leaves room for one more digit, so value * 10 + 9 cannot wrap.
            if (value > (~0ull - 9) / 10) return std::nullopt;
            value = value * 10 + static_cast<unsigned>(rest[n] - '0');
            ++n;
        }
        fields[i] = value;
        rest.remove_prefix(n);
        if (i < 3) {
            if (!rest.starts_with('-')) return std::nullopt;
            rest.remove_prefix(1);
        }
    }
    // Process id 0 would make kill address the caller's whole process group, and one above
    // 0x7fffffff does not fit a 32-bit pid_t.
    if (!rest.empty() || fields[0] == 0 || fields[0] > 0x7fffffffull) return std::nullopt;
    return static_cast<pid_t>(fields[0]);
}

void WriteAll(int fd, const std::byte* data, std::size_t size, const fs::path& path) {
    // write may take fewer bytes than asked: of 100 it might store 60, and the next turn passes
    // the remaining 40. A call interrupted before any byte went out is repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno, path, "writing the temporary file");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

int SyncRetrying(int fd) {
    int rc;
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace

void WriteFileAtomic(const fs::path& path, std::span<const std::byte> bytes, FileAccess access) {
    if (path.empty() || !path.has_filename()) Fail(EINVAL, path, "not a file name");
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();

    fs::path temporary;
    int fd = -1;
    // Another name is tried only when this one is taken, for at most 17 tries (attempts 0 to 16);
    // other errors, such as a missing folder, fail at once.
    for (unsigned attempt = 0; fd < 0; ++attempt) {
        temporary = folder / TemporaryName(path, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(access));
        if (fd < 0 && (errno != EEXIST || attempt >= 16)) Fail(errno, path, "creating a temporary file in its folder");
    }

    Descriptor file(fd);
    try {
        WriteAll(file.get(), bytes.data(), bytes.size(), path);
        if (SyncRetrying(file.get()) != 0) Fail(errno, path, "syncing the temporary file");
        // Closed before the rename, so an error that shows only at close still leaves the old file
        // in place.
        if (file.Close() != 0) Fail(errno, path, "closing the temporary file");
        if (::rename(temporary.c_str(), path.c_str()) != 0) Fail(errno, path, "renaming the temporary file over it");
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }

    // Outside the try block because the temporary's name is gone after the rename, which leaves
    // nothing to unlink.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) Fail(errno, path, "opening its folder to sync the rename (the new content is in place)");
    if (SyncRetrying(dir.get()) != 0) Fail(errno, path, "syncing its folder (the new content is in place)");
}

void WriteFileAtomic(const fs::path& path, std::string_view bytes, FileAccess access) {
    WriteFileAtomic(path, std::as_bytes(std::span(bytes.data(), bytes.size())), access);
}

void CreateFolders(const fs::path& folder, mode_t mode) {
    if (folder.empty()) throw std::system_error(EINVAL, std::generic_category(), "cannot create a folder with no name");
    fs::path part;
    for (const fs::path& element : folder) {
        part /= element;
        if (element == "/" || element == "." || element == ".." || element.empty()) continue;
        // Tried without looking first, so losing a race to another process just yields EEXIST. For
        // "/a/b" the turns make "/a", then "/a/b".
        if (::mkdir(part.c_str(), mode) == 0) continue;
        const int error = errno;
        struct stat st {};
        // stat follows links, so a link to a folder is accepted; anything else in the way is
        // reported as ENOTDIR.
        if (error == EEXIST && ::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        const int reported = error == EEXIST ? ENOTDIR : error;
        std::string message = "cannot create folder '" + folder.string() + "'";
        if (part != folder) message += " (at '" + part.string() + "')";
        throw std::system_error(reported, std::generic_category(), message);
    }
}

std::vector<std::string> RemoveStaleTemporaries(const fs::path& folder) {
    std::vector<std::string> removed;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return removed;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        const std::optional<pid_t> writer = TemporaryWriter(name);
        if (!writer || *writer == ::getpid() || !entry.is_regular_file(ec)) continue;
        // Signal 0 sends nothing and only asks whether the process exists; EPERM means it does but
        // may not be signalled by this user.
        const bool running = ::kill(*writer, 0) == 0 || errno == EPERM;
        const auto written = entry.last_write_time(ec);
        // If the time cannot be read the file does not count as old, so a running writer's file
        // stays.
        const bool old = !ec && now - written > std::chrono::hours(24);
        if (running && !old) continue;
        if (fs::remove(entry.path(), ec)) removed.push_back(name);
    }
    return removed;
}

std::string UtcFileStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The stamp's 16 characters and the terminator fit.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

}  // namespace engine
