/*
 * Serves byte ranges of one encoded clip from either a memory buffer or an open descriptor. A clip
 * starts on one of the two, and MoveToFile can switch a memory clip to a file once the contents
 * have been compared. Read picks its source under the mutex but copies outside it, so a slow disk
 * read does not hold up other readers.
 */
#include "engine/audio/encoded_audio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/audio/audio_error.h"

namespace engine {

namespace {

int OpenForReading(const std::filesystem::path& path, std::int64_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno itself; FromFile turns this value into its error
        // text.
        errno = EINVAL;
        return -1;
    }
    size = static_cast<std::int64_t>(st.st_size);
    return fd;
}

// pread takes its offset as an argument and leaves the descriptor's position alone, so threads can
// share one fd. Short reads are continued until n bytes or the end.
std::size_t ReadAt(int fd, std::int64_t offset, void* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, static_cast<char*>(out) + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;  // the end, or a file that can no longer be read: what was read is what there is
        done += static_cast<std::size_t>(r);
    }
    return done;
}

}  // namespace

std::shared_ptr<EncodedAudio> EncodedAudio::FromMemory(std::vector<std::uint8_t> bytes, std::string where) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<EncodedAudio> audio(new EncodedAudio(std::move(where), size));
    audio->memory_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return audio;
}

std::shared_ptr<EncodedAudio> EncodedAudio::FromFile(const std::filesystem::path& path) {
    std::int64_t size = 0;
    const int fd = OpenForReading(path, size);
    if (fd < 0) throw AudioError(path.string(), std::string("cannot open the file: ") + std::strerror(errno));
    std::shared_ptr<EncodedAudio> audio(new EncodedAudio(path.string(), size));
    audio->fd_ = fd;
    return audio;
}

EncodedAudio::~EncodedAudio() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t EncodedAudio::Read(std::int64_t offset, void* out, std::size_t n) const {
    if (offset < 0 || offset >= size_ || n == 0) return 0;
    // With size 100, offset 90 and n 64, this leaves 10 bytes to copy.
    n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), size_ - offset));
    std::shared_ptr<const std::vector<std::uint8_t>> memory;
    int fd;
    {
        // The copied pointer keeps the buffer alive if MoveToFile drops memory_ during the memcpy;
        // a descriptor, once set, stays open until destruction.
        std::lock_guard lock(mutex_);
        memory = memory_;
        fd = fd_;
    }
    if (memory) {
        std::memcpy(out, memory->data() + offset, n);
        return n;
    }
    return ReadAt(fd, offset, out, n);
}

std::shared_ptr<const std::vector<std::uint8_t>> EncodedAudio::memory() const {
    std::lock_guard lock(mutex_);
    return memory_;
}

bool EncodedAudio::MoveToFile(const std::filesystem::path& path) {
    const auto memory = this->memory();
    if (!memory) return true;
    std::int64_t size = 0;
    const int fd = OpenForReading(path, size);
    if (fd < 0) return false;
    // Read back in full: the file is what the next reads will give, so it must be these bytes.
    bool same = size == size_;
    // Compares in 64 KiB steps without the lock: 150000 bytes take blocks of 65536, 65536 and
    // 18928.
    std::vector<std::uint8_t> block(std::size_t{1} << 16);
    for (std::int64_t at = 0; same && at < size_;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), size_ - at));
        same = ReadAt(fd, at, block.data(), want) == want && std::memcmp(block.data(), memory->data() + at, want) == 0;
        at += static_cast<std::int64_t>(want);
    }
    if (!same) {
        ::close(fd);
        return false;
    }
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {  // another writer of the same copy got here first
        ::close(fd);
        return true;
    }
    // Both members change under one lock, so a reader sees the buffer or the descriptor, never
    // neither.
    fd_ = fd;
    memory_.reset();
    return true;
}

}  // namespace engine
