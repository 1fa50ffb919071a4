/*
 * Runs the import command in one of three modes: list the library, remove one song, or import
 * files. An import first walks the arguments on the calling thread, which gives a fixed list of
 * files and a list of things passed over, then lets a pool of workers take files until the list
 * runs out. The workers share the library, the output stream, the counters and two result flags.
 * Once they are joined the library is saved, the totals are printed and the flags pick the exit
 * code.
 */
#include "app/import_command.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <thread>

#include <fmt/format.h>

#include "music/own_library.h"
#include "ownmusic/song_audio.h"
#include "ownmusic/song_import.h"

namespace lumo::app {

namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

// Rounds to whole seconds before splitting, so the seconds part never reads 60: 59.6 becomes 60
// and prints as 1:00, and 125.4 prints as 2:05.
std::string Length(double seconds) {
    const int s = static_cast<int>(seconds + 0.5);
    return fmt::format("{}:{:02d}", s / 60, s % 60);
}

std::string Styles(const OwnSong& song) {
    std::string out;
    for (const auto& s : song.styles) out += (out.empty() ? "" : ",") + s;
    return out;
}

std::string Named(const OwnSong& song) { return song.artist.empty() ? song.title : song.title + " by " + song.artist; }

// Extensions of audio files: in a folder, a file neither named nor shaped like audio is skipped
// without being decoded (a cover picture, a playlist). The name only sorts files; it never
// decides how one is read.
bool AudioName(const fs::path& p) {
    std::string ext = p.extension().string();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold in a non-ASCII name.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : {".mp3", ".wav", ".wave", ".ogg", ".oga", ".opus", ".flac", ".aif", ".aiff"})
        if (ext == known) return true;
    return false;
}

struct Work {
    fs::path file;
    // Set for files found by walking a folder. Only these may be passed over as "not audio"; a
    // file the user named goes to Import whatever it looks like.
    bool fromFolder = false;
};

// What one walk over the arguments found: the files to import and what it passed over.
struct Walk {
    std::vector<Work> files;
    std::vector<std::pair<std::string, bool>> passed;  // "FILE: reason", for a line each; whether it is bad input
};

Walk Collect(const std::vector<std::string>& paths) {
    Walk walk;
    for (const std::string& arg : paths) {
        const fs::path path(arg);
        std::error_code ec;
        // A path that does not exist, or whose status cannot be read, also counts as no directory
        // here, so it joins the files and is left to Import.
        if (!fs::is_directory(path, ec)) {
            walk.files.push_back({path, false});
            continue;
        }
        // Symbolic links are not followed: a link could lead out of the folder, or round in a loop.
        std::vector<fs::path> found;
        fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
        if (ec) {
            walk.passed.emplace_back(path.string() + ": the folder cannot be read: " + ec.message(), true);
            continue;
        }
        for (; it != end; it.increment(ec)) {
            if (ec) {
                walk.passed.emplace_back(path.string() + ": the folder cannot be read whole: " + ec.message(), true);
                break;
            }
            const fs::directory_entry& entry = *it;
            // Tested before is_regular_file, which follows a link and would accept one that points
            // at a file.
            if (entry.is_symlink(ec)) {
                walk.passed.emplace_back(entry.path().string() + ": a symbolic link, not followed", false);
                continue;
            }
            if (entry.is_regular_file(ec)) found.push_back(entry.path());
        }
        // Directory iteration has no specified order, so each folder's files are sorted. The order
        // of the arguments themselves is kept.
        std::sort(found.begin(), found.end());
        for (auto& f : found) walk.files.push_back({std::move(f), true});
    }
    return walk;
}

// A damaged index does not stop the listing: the problem goes to err, the songs that were read are
// still printed, and the exit code is 2.
int List(std::ostream& out, std::ostream& err) {
    ownmusic::LibraryImport library;
    if (!library.indexProblem().empty()) err << "lumo import: " << library.indexProblem() << "\n";
    const auto songs = library.Songs();
    if (songs.empty()) out << "the library is empty\n";
    for (const OwnSong& s : songs)
        out << fmt::format("{}  {:>6}  {:<17}  {}\n", s.id, Length(s.seconds), Styles(s), Named(s));
    return library.indexProblem().empty() ? kExitOk : kExitBadInput;
}

int Remove(const std::string& id, std::ostream& out, std::ostream& err) {
    // The form of the identifier is checked before the library is opened, so a mistyped one is
    // refused without touching it.
    if (!OwnLibrary::IsOwnSongId(id)) {
        err << "lumo import: \"" << id << "\" is not the identifier of a song of the library (own_ and 16 hex digits; see --list)\n";
        return kExitBadInput;
    }
    ownmusic::LibraryImport library;
    if (!library.indexProblem().empty()) err << "lumo import: " << library.indexProblem() << "\n";
    const auto songs = library.Songs();
    const auto it = std::find_if(songs.begin(), songs.end(), [&](const OwnSong& s) { return s.id == id; });
    if (it == songs.end()) {
        err << "lumo import: the library has no song " << id << "\n";
        return kExitBadInput;
    }
    library.Remove(id);
    // Saved before the success line is printed: if saving throws, RunImport reports the error and
    // "removed" never appears.
    library.Save();
    out << fmt::format("removed {} ({}): its audio, charts and cover\n", id, Named(*it));
    return library.indexProblem().empty() ? kExitOk : kExitBadInput;
}

}  // namespace

int RunImport(const ImportOptions& options, std::ostream& out, std::ostream& err) {
    try {
        if (options.list) return List(out, err);
        if (options.remove) return Remove(*options.remove, out, err);
        if (options.paths.empty()) {
            err << "lumo import: give audio files or folders, --list or --remove ID\n";
            return kExitBadInput;
        }
        Walk walk = Collect(options.paths);
        ownmusic::LibraryImport library;
        // A damaged index makes the exit code at least 2 even if every file imports, but the
        // import still goes ahead.
        bool bad = !library.indexProblem().empty(), failed = false;
        if (bad) err << "lumo import: " << library.indexProblem() << "\n";
        std::vector<std::string> styles;
        if (options.style) styles.push_back(*options.style);

        // Guards out, the four counters, and the bad and failed flags while workers run. The loop
        // just below needs no lock, since no thread has started yet.
        std::mutex print;
        int imported = 0, cached = 0, skipped = 0, notAudio = 0;
        for (const auto& [line, badInput] : walk.passed) {
            out << "skipped   " << line << "\n";
            ++skipped;
            bad = bad || badInput;
        }

        // One file per worker at a time: decoding and analysis are each file's own.
        std::atomic<std::size_t> next{0};
        const auto worker = [&] {
            // The atomic increment hands each index to exactly one worker. A worker stops at its
            // first index past the end.
            for (std::size_t i = next++; i < walk.files.size(); i = next++) {
                const Work& work = walk.files[i];
                std::string line;
                // The extension is tested first, so AudioKind is asked only about folder files
                // whose name does not settle it.
                if (work.fromFolder && !AudioName(work.file) && !ownmusic::AudioKind(work.file)) {
                    std::lock_guard lock(print);
                    out << "skipped   " << work.file.string() << ": not audio\n";
                    ++notAudio;
                    continue;
                }
                // Caught per file, so one failure does not end the run, and because an exception
                // leaving a std::thread would terminate the process. The specific types come
                // before std::exception, their base, which would otherwise take them all.
                try {
                    // Called without holding the print lock, so files are processed in parallel;
                    // the lock is taken only to count and report.
                    const ownmusic::ImportOutcome o = library.Import(work.file, styles, options.style);
                    std::lock_guard lock(print);
                    if (o.analysed) {
                        ++imported;
                        out << fmt::format("imported  {}  {}  ({}, {})  from {}\n", o.song.id, Named(o.song),
                                           Length(o.song.seconds), Styles(o.song), work.file.string());
                    } else {
                        ++cached;
                        out << fmt::format("cached    {}  {}  ({}): already in the library, nothing analysed  {}\n",
                                           o.song.id, Named(o.song), Styles(o.song), work.file.string());
                    }
                } catch (const std::invalid_argument& e) {  // SongInputError: the message names the file
                    std::lock_guard lock(print);
                    out << "skipped   " << e.what() << "\n";
                    ++skipped;
                    bad = true;
                } catch (const std::bad_alloc&) {
                    std::lock_guard lock(print);
                    out << "skipped   " << work.file.string() << ": out of memory while importing it\n";
                    ++skipped;
                    failed = true;
                } catch (const std::exception& e) {
                    std::lock_guard lock(print);
                    out << "skipped   " << work.file.string() << ": " << e.what() << "\n";
                    ++skipped;
                    failed = true;
                }
            }
        };
        // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
        unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
        // No more workers than files: 8 cores and 3 files give 3. With no files it is still 1, and
        // that worker returns at once.
        jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(walk.files.size(), 1)));
        std::vector<std::thread> pool;
        // Starts at 1 because the calling thread is a worker too: 4 jobs mean 3 threads here plus
        // the call below.
        for (unsigned j = 1; j < jobs; ++j) pool.emplace_back(worker);
        worker();
        for (auto& t : pool) t.join();
        library.Save();

        // The skipped total includes the files that were not audio: 1 refused and 3 not audio
        // print as "4 skipped (3 not audio)".
        out << fmt::format("{} imported, {} already in the library, {} skipped{}\n", imported, cached, skipped + notAudio,
                           notAudio ? fmt::format(" ({} not audio)", notAudio) : std::string());
        // An internal failure outranks bad input, so a run with both exits with 1.
        if (failed) return kExitFailure;
        return bad ? kExitBadInput : kExitOk;
    } catch (const std::bad_alloc&) {
        err << "lumo import: out of memory\n";
        return kExitFailure;
    } catch (const std::invalid_argument& e) {
        err << "lumo import: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const std::exception& e) {
        err << "lumo import: " << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace lumo::app
