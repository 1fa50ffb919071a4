/*
 * Brings audio files into the player's library under identifiers derived from their bytes, reusing
 * the files already there and making what is missing. A lock file held from constructor to
 * destructor keeps other importing processes out, while mutex_ guards the song list and the set of
 * identifiers in progress between threads. Import decides under the mutex, decodes and writes
 * files without it, then takes it again to enter the song. Import and Remove change the list in
 * memory; the index on disk follows when Save is called, which the destructor does not do.
 */
#include "ownmusic/song_import.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include <spdlog/spdlog.h>

#include "engine/image/image_error.h"
#include "engine/image/texture.h"
#include "engine/storage/atomic_file.h"
#include "ownmusic/song_analysis.h"
#include "ownmusic/song_audio.h"
#include "ownmusic/song_chart.h"
#include "ownmusic/song_cover.h"
#include "ownmusic/song_maker.h"

namespace lumo::ownmusic {

namespace fs = std::filesystem;

namespace {

// A file shorter than n gives the bytes it has, and one that cannot be opened gives none, so
// callers must check the size.
std::vector<std::uint8_t> FirstBytes(const fs::path& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(n);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// The size is tested first, so memcmp never reads past the end of a short file. A literal passed
// as magic ends at its first zero byte.
bool StartsWith(const std::vector<std::uint8_t>& bytes, std::string_view magic, std::size_t at = 0) {
    return bytes.size() >= at + magic.size() && std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

// The picture's own format, from its first bytes: the library keeps JPEG and PNG as they are.
std::optional<std::string> PictureKind(const std::vector<std::uint8_t>& bytes) {
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) return "png";
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return "jpg";
    return std::nullopt;
}

// A copy that a reader sees whole or not at all: written beside the target under the name
// WriteFileAtomic gives its temporaries (so a killed import's leftovers are cleared the same
// way), then renamed over it.
void CopyFileAtomic(const fs::path& from, const fs::path& to) {
    // Process id and counter keep the temporary names of parallel copies apart. The temporary sits
    // in the target's folder because a rename cannot cross file systems.
    static std::atomic<unsigned long> counter{0};
    const fs::path temporary = to.parent_path() / ("." + to.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                                                   "-" + std::to_string(counter.fetch_add(1)) + "-0-0");
    std::error_code ec;
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
    // The copy becomes readable and writable by its owner alone, even when the source is
    // read-only.
    if (!ec) fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, ec);
    if (!ec) {
        // On the disk before it takes the name: a copy is trusted by its name and length.
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        // errno is taken before close, which could overwrite it.
        if (fd < 0 || ::fsync(fd) != 0) ec = std::error_code(errno, std::generic_category());
        if (fd >= 0) ::close(fd);
    }
    if (!ec) fs::rename(temporary, to, ec);
    // The steps share ec, and the first failure skips the rest. Removing the temporary uses its
    // own code, so the error thrown is the original one.
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw std::system_error(ec, "cannot copy the audio into " + to.string());
    }
}

// An error while looking counts as no file, which leads callers to make it again.
bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The file's own picture when it is one; a picture that does not decode gets a made cover.
void StoreCover(const fs::path& file, const std::string& id, SongTags& tags, OwnSong& song) {
    // Starts from the assumption that a cover must be made, and drops it once the embedded picture
    // has decoded.
    std::error_code ec;
    std::vector<std::uint8_t> cover;
    std::string coverKind = "jpg";
    song.coverMade = true;
    if (!tags.cover.empty()) {
        if (auto kind = PictureKind(tags.cover)) {
            try {
                // Only whether it decodes: shrunk at once, no full-size copy is kept.
                (void)engine::Texture::Decode(tags.cover, id, file.string() + " (its cover)", 1);
                // Moved after the decoding, which can throw; the caller's tags no longer hold the
                // picture from here on.
                cover = std::move(tags.cover);
                coverKind = *kind;
                song.coverMade = false;
            } catch (const engine::ImageError& e) {
                spdlog::warn("{}: the embedded cover is not a picture ({}); a cover is made for it", file.string(), e.what());
            }
        } else {
            spdlog::warn("{}: the embedded cover is neither JPEG nor PNG; a cover is made for it", file.string());
        }
    }
    if (song.coverMade) cover = CoverJpeg(CoverSeed(id), kOwnCoverSize);
    // A song has one cover file: when it changes from jpg to png, the old jpg is deleted. Failing
    // to delete it does not stop the import.
    for (const char* other : {"jpg", "png"})
        if (other != coverKind) fs::remove(OwnLibrary::CoverPath(id, other), ec);
    engine::WriteFileAtomic(OwnLibrary::CoverPath(id, coverKind),
                            std::string_view(reinterpret_cast<const char*>(cover.data()), cover.size()));
    song.cover = coverKind;
}

}  // namespace

// Twelve bytes are enough for the longest test, "WAVE" at offset 8. That second test is needed
// because other formats use RIFF too.
std::optional<std::string> AudioKind(const fs::path& file) {
    const std::vector<std::uint8_t> b = FirstBytes(file, 12);
    if (StartsWith(b, "RIFF") && StartsWith(b, "WAVE", 8)) return "wav";
    if (StartsWith(b, "OggS")) return "ogg";
    if (StartsWith(b, "fLaC")) return "flac";
    if (StartsWith(b, "FORM")) return "aiff";
    if (StartsWith(b, "ID3")) return "mp3";
    // An MP3 without an ID3 tag starts with a frame header, whose first eleven bits are set: 0xFF,
    // then the top three bits of the next byte, as in 0xFB.
    if (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0) return "mp3";
    return std::nullopt;
}

LibraryImport::LibraryImport() {
    const fs::path folder = OwnLibrary::Folder();
    engine::CreateFolders(folder);
    const fs::path lock = folder / ".lock";
    // Closed on exec, so that a child process cannot inherit the descriptor and keep the lock
    // held.
    lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + lock.string());
    // The first attempt does not block, so that the wait can be logged before it begins.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        spdlog::warn("another import is using the library {}; waiting for it", folder.string());
        if (::flock(lockFd_, LOCK_EX) != 0) {
            // errno is saved before close can change it. The descriptor is closed by hand because
            // a constructor that throws gets no destructor call.
            const int error = errno;
            ::close(lockFd_);
            throw std::system_error(error, std::generic_category(), "cannot lock " + lock.string());
        }
    }
    // Done under the lock: without it, this could delete temporaries another import is still
    // writing. The index is also read after locking, so it includes what the previous holder
    // saved.
    for (const std::string& name : engine::RemoveStaleTemporaries(folder))
        spdlog::info("removed {} in {}, left by an import that did not finish", name, folder.string());
    OwnLibrary::Loaded loaded = OwnLibrary::Load();
    songs_ = std::move(loaded.songs);
    indexProblem_ = std::move(loaded.problem);
}

LibraryImport::~LibraryImport() {
    if (lockFd_ >= 0) ::close(lockFd_);  // the lock goes with it
}

// Returns a copy, so the caller can go through it while other threads import.
std::vector<OwnSong> LibraryImport::Songs() const {
    std::lock_guard lock(mutex_);
    return songs_;
}

// Holds the mutex throughout the write, so the list cannot change midway. Songs still being
// imported are not in it yet.
void LibraryImport::Save() {
    std::lock_guard lock(mutex_);
    OwnLibrary::Save(songs_);
}

ImportOutcome LibraryImport::Import(const fs::path& file, const std::vector<std::string>& wanted,
                                    const std::optional<std::string>& play) {
    std::vector<std::string> styles;
    // Goes through the library's styles instead of the wanted ones, which fixes the order, merges
    // duplicates and drops unknown names: "hard", "hard", "loud" gives just "hard". It is an error
    // when nothing remains.
    for (std::string_view s : OwnLibrary::kStyles)
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), s) != wanted.end()) styles.emplace_back(s);
    if (styles.empty()) throw std::invalid_argument("no style to import in: use easy, normal or hard");
    // Called for its exception: an unknown play style fails before the file is looked at.
    if (play) (void)StyleNamed(*play);

    CheckSongFile(file);
    std::error_code ec;
    const std::string id = OwnSongId(file);

    // The same audio in two files of one import is imported once: the second waits and finds it.
    std::unique_lock lock(mutex_);
    // The mutex is released while waiting. If the other import failed, this thread finds no entry
    // and does the work itself.
    done_.wait(lock, [&] { return !working_.contains(id); });
    // Searches afresh at each call, because other threads may add or remove songs while the mutex
    // is free and so invalidate iterators. Call it with the mutex held.
    const auto entry = [&] { return std::find_if(songs_.begin(), songs_.end(), [&](const OwnSong& s) { return s.id == id; }); };
    // A copy, since it is still read after the mutex is released.
    std::optional<OwnSong> known;
    if (auto it = entry(); it != songs_.end()) known = *it;

    std::vector<std::string> missing;
    bool filesThere = known && IsFile(OwnLibrary::AudioPath(id, known->audio)) && IsFile(OwnLibrary::CoverPath(id, known->cover));
    // Charts of an older maker are all made again, the styles asked for and those cached.
    const bool stale = known && known->chartMaker != kChartMakerVersion;
    // With filesThere false, every style in the list counts as missing. A song with old easy and
    // hard charts that is asked for normal has all three made again.
    if (stale) {
        for (const std::string& s : known->styles)
            if (std::find(styles.begin(), styles.end(), s) == styles.end()) styles.push_back(s);
        filesThere = false;
    }
    // known is dereferenced only when filesThere is true, which implies that it is set.
    for (const std::string& s : styles)
        if (!filesThere || !known->HasStyle(s) || !IsFile(OwnLibrary::ChartPath(id, s))) missing.push_back(s);
    // Nothing missing means filesThere was true, so the entry exists and the mutex has been held
    // since it was found. Only the play style may change here, and only to one the song has.
    if (missing.empty()) {
        OwnSong& song = *entry();
        if (play && song.HasStyle(*play)) song.style = *play;
        return ImportOutcome{song, false, false, {}};
    }
    // Entered under the same lock as the wait above, so two threads cannot both claim an
    // identifier. The slow work then runs without the mutex, letting other files proceed in
    // parallel.
    working_.insert(id);
    lock.unlock();
    const std::string kind = AudioKind(file).value_or("mp3");  // what the game's decoders take for anything else
    const fs::path audioCopy = OwnLibrary::AudioPath(id, kind);
    // Equal length is enough, as the name already stands for the file's contents through its hash.
    const auto sameCopy = [&] { return IsFile(audioCopy) && fs::file_size(audioCopy, ec) == fs::file_size(file, ec) && !ec; };
    // Gives the identifier back on return or exception. Its destructor takes the mutex and runs
    // before that of lock, so lock must be released before returning, or the thread would block on
    // itself. All waiters are woken because they may be waiting for different identifiers.
    struct Release {
        LibraryImport& self;
        const std::string& id;
        ~Release() {
            {
                std::lock_guard l(self.mutex_);
                self.working_.erase(id);
            }
            self.done_.notify_all();
        }
    } release{*this, id};

    // A song the index lost (kept aside when damaged) whose audio and charts are still here:
    // its entry is made again from the tags, without an analysis.
    if (!known && sameCopy() &&
        std::all_of(styles.begin(), styles.end(), [&](const std::string& s) { return IsFile(OwnLibrary::ChartPath(id, s)); })) {
        OwnSong song;
        song.id = id;
        SongTags tags = ReadTags(file);
        song.title = tags.title;
        song.artist = tags.artist;
        song.seconds = SongSeconds(file);
        song.source = file.filename().string();
        song.audio = kind;
        StoreCover(file, id, tags, song);
        // Lists every style with a chart on disk, beyond those asked for. The condition above
        // guarantees at least one, so front() is valid.
        for (std::string_view s : OwnLibrary::kStyles)
            if (IsFile(OwnLibrary::ChartPath(id, s))) song.styles.emplace_back(s);
        song.style = play ? *play : song.HasStyle("normal") ? "normal" : song.styles.front();
        lock.lock();
        songs_.push_back(song);
        lock.unlock();
        return ImportOutcome{song, true, false, {}};
    }

    // Decoded, analysed and charted before anything is written: a file that fails leaves nothing.
    ++analyses_;
    SongAudio audio = DecodeSong(file);
    SongAnalysis analysis = AnalyseSong(audio.mono, file.string());
    analysis.seconds = audio.seconds;
    std::vector<std::pair<std::string, std::string>> charts;
    // One analysis serves all the missing styles. The texts stay in memory until each has been
    // made, as making one can throw.
    for (const std::string& s : missing) charts.emplace_back(s, SongChartText(analysis, StyleNamed(s)));

    // Starting from the known entry keeps what is not set below, such as the name of the file it
    // first came from.
    OwnSong song = known.value_or(OwnSong{});
    song.id = id;
    song.title = audio.tags.title;
    song.artist = audio.tags.artist;
    song.seconds = audio.seconds;
    if (!known) song.source = file.filename().string();
    song.audio = kind;
    // Files come first and the entry last, so the list does not name a song whose files are still
    // being written.
    if (!sameCopy()) CopyFileAtomic(file, audioCopy);
    for (const auto& [style, text] : charts) engine::WriteFileAtomic(OwnLibrary::ChartPath(id, style), text);

    StoreCover(file, id, audio.tags, song);

    std::vector<std::string> have;
    // Rebuilds the list from the charts made now and, if the audio and cover were in place at the
    // start, the earlier ones still on disk. Adding normal to easy and hard gives all three.
    for (std::string_view s : OwnLibrary::kStyles) {
        const bool made = std::any_of(charts.begin(), charts.end(), [&](const auto& c) { return c.first == s; });
        if (made || (filesThere && song.HasStyle(s) && IsFile(OwnLibrary::ChartPath(id, s)))) have.emplace_back(s);
    }
    song.styles = have;
    song.chartMaker = kChartMakerVersion;
    if (play) song.style = *play;
    // Also catches a play style without a chart: asking to play hard when only easy was made
    // leaves the song on easy.
    if (song.style.empty() || !song.HasStyle(song.style)) song.style = song.HasStyle("normal") ? "normal" : song.styles.front();

    lock.lock();
    // Looked up again, since the entry may have been removed while the mutex was free; the song is
    // then appended.
    if (auto it = entry(); it != songs_.end()) *it = song;
    else songs_.push_back(song);
    lock.unlock();
    ImportOutcome outcome{song, !known, true, missing};
    return outcome;
}

// Deletes charts of all styles and both cover kinds, whatever the entry lists. Deletion errors are
// ignored and the entry goes regardless. It is erased last because the paths are built from it.
bool LibraryImport::Remove(std::string_view id) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(songs_.begin(), songs_.end(), [&](const OwnSong& s) { return s.id == id; });
    if (it == songs_.end()) return false;
    std::error_code ec;
    fs::remove(OwnLibrary::AudioPath(it->id, it->audio), ec);
    for (std::string_view s : OwnLibrary::kStyles) fs::remove(OwnLibrary::ChartPath(it->id, s), ec);
    for (const char* kind : {"jpg", "png"}) fs::remove(OwnLibrary::CoverPath(it->id, kind), ec);
    songs_.erase(it);
    return true;
}

}  // namespace lumo::ownmusic
