#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "music/own_library.h"

namespace lumo::ownmusic {

// What one import did.
struct ImportOutcome {
    OwnSong song;
    bool added = false;     // the song is new to the library
    bool analysed = false;  // the audio was decoded and analysed; false when every chart was cached
    std::vector<std::string> made;  // the styles whose charts were made now
};

// A run of imports into the player's library (<data>/Library): while it stands it holds the
// library's lock, so a second `lumo import` waits for it, and the index, which Save writes.
// Import may be called from several threads at once: each file is decoded and analysed on its
// own; two files with the same audio are imported once.
class LibraryImport {
public:
    // Makes the folder, takes the lock, clears what killed imports left and reads the index (a
    // damaged one is kept aside: indexProblem says so). Throws std::system_error naming the folder.
    LibraryImport();
    ~LibraryImport();
    LibraryImport(const LibraryImport&) = delete;
    LibraryImport& operator=(const LibraryImport&) = delete;

    const std::string& indexProblem() const { return indexProblem_; }

    // Copies the audio into the library under its identifier (from the SHA-256 of its bytes),
    // makes the charts of `styles` it does not have yet (empty: all three) and its cover (the
    // embedded picture when it decodes, else one generated from the identifier), and enters it in
    // the index. When the library already has every chart asked for, nothing is decoded.
    // `play` is the style the song plays in; without one it keeps its style ("normal" for a new
    // song, or the first style made). Throws SongInputError naming `file` for a file that cannot
    // become a chart; nothing of it is written then.
    ImportOutcome Import(const std::filesystem::path& file, const std::vector<std::string>& styles,
                         const std::optional<std::string>& play);

    // Removes the song's audio, charts, cover and index entry; false when the library has no such song.
    bool Remove(std::string_view id);

    std::vector<OwnSong> Songs() const;
    // Writes the index, atomically.
    void Save();

    // How many files this process has decoded and analysed for an import.
    static std::size_t analyses() { return analyses_.load(); }

private:
    int lockFd_ = -1;
    std::string indexProblem_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::vector<OwnSong> songs_;
    std::set<std::string> working_;  // identifiers being imported now
    static inline std::atomic<std::size_t> analyses_{0};
};

// The audio format a file's first bytes announce, as the extension the library stores it under
// ("wav", "ogg", "flac", "aiff", "mp3"); none when they are none of these.
std::optional<std::string> AudioKind(const std::filesystem::path& file);

}  // namespace lumo::ownmusic
