#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// The encoded bytes (MP3 or WAV) a streamed clip decodes from as it plays: held in memory, as a
// download is until its local copy is written, or read from an open file. Reads are safe from any
// thread; a song of any length costs its compressed size at most, never its decoded samples.
class EncodedAudio {
public:
    // `where` names the bytes in errors (a song, an address).
    static std::shared_ptr<EncodedAudio> FromMemory(std::vector<std::uint8_t> bytes, std::string where);
    // Opens the file now and keeps it open, so a later replacement of the file under the same name
    // does not change what is read. Throws AudioError naming the file when it cannot be opened.
    static std::shared_ptr<EncodedAudio> FromFile(const std::filesystem::path& path);

    EncodedAudio(const EncodedAudio&) = delete;
    EncodedAudio& operator=(const EncodedAudio&) = delete;
    ~EncodedAudio();

    const std::string& where() const { return where_; }
    std::int64_t size() const { return size_; }
    // Copies up to n bytes from `offset` into out; returns how many, fewer only past the end (or
    // when the file can no longer be read).
    std::size_t Read(std::int64_t offset, void* out, std::size_t n) const;

    // The bytes while they are held in memory; null once they are read from a file.
    std::shared_ptr<const std::vector<std::uint8_t>> memory() const;
    // Once the same bytes are stored at `path` (a local copy just written), reads come from that
    // file and the memory is let go when its last holder does. False, with nothing changed, when
    // the file cannot be opened or does not hold exactly these bytes; true when already on a file.
    bool MoveToFile(const std::filesystem::path& path);

private:
    EncodedAudio(std::string where, std::int64_t size) : where_(std::move(where)), size_(size) {}

    const std::string where_;
    const std::int64_t size_;
    mutable std::mutex mutex_;  // guards the switch from memory to file
    std::shared_ptr<const std::vector<std::uint8_t>> memory_;
    int fd_ = -1;
};

}  // namespace engine
