#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/task.h"
#include "framework/core/singleton.h"

namespace engine {
class AudioClip;
class EncodedAudio;
class Texture;
}

namespace lumo {

// Fetches song audio, covers and charts. Audio clips and covers are kept in memory by song
// identifier and copied to <data>/Music/ so that the next request, in this process or a later one,
// needs no network. Charts are fetched every time; the last good one of each song is kept as well,
// for when the server does not answer.
//
// A local copy is written only after a complete, successful response whose bytes decode (audio as
// audio, covers as pictures), atomically and off the main thread; a failed fetch leaves no file.
// Beside each audio and cover copy, "<file>.size" records how many bytes the download had: a copy
// is trusted only while it still has that length and decodes, and is downloaded again otherwise.
// Temporary files left by a download that was killed are removed when the folder is first used.
// Song identifiers become file names, so an identifier that could leave the Music folder is
// refused with std::invalid_argument before any path is built. A failed fetch fails the task with
// std::runtime_error naming the address.
class DownloadManager final : public framework::Singleton<DownloadManager> {
public:
    ~DownloadManager() override;

    // Memory, then the local copy, then the server. The clip is streamed: from the downloaded
    // bytes until their copy is written, then from the copy.
    engine::Task<std::shared_ptr<engine::AudioClip>> DownloadAudioClip(std::string musicAddress, std::string musicID);
    // The same for covers, decoded to a texture named after the song; `type` is the file
    // extension ("jpg"). Bytes that are not a picture fail the task naming the song and address.
    // A local copy that no longer decodes is removed and fetched again. Reading and decoding run
    // off the main thread (the task resumes on it a frame after they are done). With `maxSide`
    // the picture is shrunk so that its longer side is at most that many pixels (the size it is
    // drawn at); covers are kept by song and size, the least recently asked for going first once
    // they hold more than kCoverCacheBytes. Only a few covers are fetched and decoded at once; the
    // others wait their turn, and one whose `wanted` says no by then (the bar that asked shows
    // another song) completes with null without being fetched.
    engine::Task<std::shared_ptr<engine::Texture>> DownloadCoverTexture(std::string address, std::string musicID,
                                                                        std::string type, int maxSide = 0,
                                                                        std::function<bool()> wanted = {});
    // About a hundred covers at the size the song list draws them (100 px, 40 KB each): several
    // screens of bars. More only made a long list's scroll cost memory without being seen again.
    static constexpr std::size_t kCoverCacheBytes = std::size_t(4) << 20;
    // The pixels the cover cache holds, and how many covers.
    std::size_t coverCacheBytes() const { return _coverBytes; }
    std::size_t coverCacheCount() const { return _coverTextures.size(); }
    // Cover requests not yet completed (waiting their turn, fetching or decoding).
    static int CoversInFlight();
    // The bound of the cover cache in bytes of pixels (kCoverCacheBytes unless set).
    void SetCoverCacheLimit(std::size_t bytes) { _coverLimit = bytes; }
    // The response text of a GET. `what` names the document in a failure ("chart of song \"x\"",
    // "design tables"). With `copy`, a fetch that fails (no answer, or an error status) completes
    // with the text kept there for the same address by KeepTextCopy, when there is one (logged as
    // offline); otherwise the task fails naming the address.
    engine::Task<std::string> DownloadJSON(std::string jsonAddress, std::string what = "JSON document",
                                           std::optional<std::filesystem::path> copy = {});
    // Keeps `text` at `path` as the last good copy of `address`, atomically and off the main
    // thread; a copy that already holds exactly this is not written again. Call it once the text
    // has been accepted, so a bad answer never replaces a good copy.
    void KeepTextCopy(std::filesystem::path path, std::string address, std::string text);
    // The text kept at `path` for `address`; none when there is no copy, when it is of another
    // address, or when it cannot be read (logged).
    static std::optional<std::string> ReadTextCopy(const std::filesystem::path& path, std::string_view address);
    // Where the last good chart of a song is kept: <data>/Music/<id>.json.
    static std::filesystem::path ChartCopyPath(std::string_view musicID);
    // Where the last good copy of a table is kept: <data>/Tables/<name>.json.
    static std::filesystem::path TableCopyPath(std::string_view name);

    // Holds `clip` in memory as the song's audio, so the next request takes it and nothing is
    // fetched or copied (audio that does not come from the content server).
    void KeepAudioClip(std::string musicID, std::shared_ptr<engine::AudioClip> clip);
    // The song's audio and cover are files of the player's own library: they are read from there,
    // never fetched or copied, and a cover there that does not decode fails (it is not removed).
    void KeepLocalFiles(std::string musicID, std::filesystem::path audio, std::filesystem::path cover);
    // Makes sure the Music folder exists; true when the song's audio copy is there (or the song's
    // audio is a file of the library).
    bool CheckMusicExist(std::string_view musicID);
    // With a name, forgets that clip (if held); without, forgets every clip. Channels that still
    // play a clip keep it alive until they let go.
    void ClearAudioClips(std::optional<std::string_view> clipName = std::nullopt);
    void ClearCoverTexture();

    // Throws std::invalid_argument unless `musicID` can name a file inside the Music folder: not
    // empty, not "." or "..", no '/', '\\' or control characters.
    static void CheckMusicId(std::string_view musicID);
    static std::filesystem::path MusicFolder();
    static std::filesystem::path AudioPath(std::string_view musicID);
    static std::filesystem::path CoverPath(std::string_view musicID, std::string_view type);

    // Blocks until every local copy started so far is on disk (or has failed and been logged).
    void WaitForLocalCopies();

    // Why the local copy at `path` cannot be trusted: its length differs from the one recorded
    // at its download. Empty when it is fine (or when it has no record, as copies made before
    // records were kept).
    static std::string CheckRecordedSize(const std::filesystem::path& path);

private:
    friend class framework::Singleton<DownloadManager>;
    DownloadManager() = default;
    // Makes the copy's folder and, once per folder and process, clears what killed writes left.
    void PrepareFolder(const std::filesystem::path& folder);
    // The copy and its size record.
    void WriteLocalCopy(std::filesystem::path path, std::vector<std::uint8_t> bytes);
    // The same for a song's audio; once the copy is written, the song reads it rather than the
    // downloaded bytes in memory.
    std::shared_future<void> WriteLocalCopy(std::filesystem::path path, std::shared_ptr<engine::EncodedAudio> audio);
    // Done once the write has finished, written or not.
    std::shared_future<void> StartWrite(std::function<void()> write);

    std::map<std::string, std::shared_ptr<engine::AudioClip>, std::less<>> _audioClips;
    struct LocalFiles {
        std::filesystem::path audio, cover;
    };
    std::map<std::string, LocalFiles, std::less<>> _localFiles;
    struct CachedCover {
        std::shared_ptr<engine::Texture> texture;
        std::list<std::string>::iterator use;  // in _coverUse, most recent first
    };
    std::shared_ptr<engine::Texture> FindCover(const std::string& key);
    std::shared_ptr<engine::Texture> KeepCover(const std::string& key, std::shared_ptr<engine::Texture> cover);
    std::map<std::string, CachedCover, std::less<>> _coverTextures;
    std::list<std::string> _coverUse;
    std::size_t _coverBytes = 0;
    std::size_t _coverLimit = kCoverCacheBytes;
    std::mutex writesLock_;
    std::vector<std::shared_future<void>> writes_;
    std::vector<std::filesystem::path> preparedFolders_;
};

}  // namespace lumo
