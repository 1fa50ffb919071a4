#include "music/download_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <functional>
#include <future>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/assets/asset_error.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_error.h"
#include "engine/audio/encoded_audio.h"
#include "engine/net/web_client.h"
#include "engine/image/image_error.h"
#include "engine/image/texture.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/data_folder.h"
#include "engine/scene/engine.h"

namespace lumo {

namespace fs = std::filesystem;

namespace {

std::string FetchError(std::string_view what, const engine::WebResponse& r) {
    std::string reason = r.error.empty() ? "HTTP status " + std::to_string(r.status) : r.error;
    return std::string(what) + " could not be downloaded from " + r.url + ": " + reason;
}

bool IsShutdown(const engine::WebResponse& r) {
    return r.cancelled && (!engine::Engine::HasInstance() || engine::Engine::Instance().stopping());
}

// A failed fetch fails the task naming the address (and `more`, what else was tried); one cut
// short because the game is closing is no fault of the address, and unwinds its waiters as any
// wait does when the engine stops.
[[noreturn]] void ThrowFetchError(std::string_view what, const engine::WebResponse& r, std::string_view more = {}) {
    if (IsShutdown(r)) throw engine::EngineStopped();
    throw std::runtime_error(FetchError(what, r) + std::string(more));
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("local copy " + path.string() + " cannot be read");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("local copy " + path.string() + " could not be read whole");
    return bytes;
}

// The record of a copy's length sits beside it.
fs::path SizeRecordPath(const fs::path& copy) { return fs::path(copy.string() + ".size"); }

void WriteCopyAndRecord(const fs::path& path, std::span<const std::uint8_t> bytes) {
    engine::WriteFileAtomic(path, std::as_bytes(bytes));
    // After the copy: a copy without its record is only checked by decoding, while a record
    // without its copy would make the next good copy look cut short.
    engine::WriteFileAtomic(SizeRecordPath(path), std::to_string(bytes.size()) + "\n");
}

std::string ReadSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot be read");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("could not be read whole");
    return text;
}

// A kept text: the address it was fetched from and the text, as one JSON object.
std::string TextCopyDocument(const std::string& address, const std::string& text) {
    return nlohmann::json{{"address", address}, {"text", text}}.dump(-1, ' ', false,
                                                                      nlohmann::json::error_handler_t::replace);
}

engine::WebRequestOptions BytesRequest() {
    engine::WebRequestOptions options;
    options.expect = engine::WebExpect::Bytes;
    return options;
}

}  // namespace

DownloadManager::~DownloadManager() { WaitForLocalCopies(); }

void DownloadManager::CheckMusicId(std::string_view musicID) {
    auto refuse = [&](const char* why) {
        throw std::invalid_argument("song identifier \"" + std::string(musicID) + "\" cannot name a local copy: " + why);
    };
    if (musicID.empty()) refuse("it is empty");
    if (musicID == "." || musicID == "..") refuse("it names a folder");
    if (musicID.find_first_of("/\\") != std::string_view::npos) refuse("it contains a path separator");
    for (unsigned char c : musicID)
        if (c < 0x20 || c == 0x7F) refuse("it contains a control character");
}

// The data folder is already the game's own folder (it ends in "lumo", the game name), so the
// copies sit directly in its Music folder rather than under a second "lumo".
fs::path DownloadManager::MusicFolder() { return engine::DataFolder::Get() / "Music"; }

fs::path DownloadManager::AudioPath(std::string_view musicID) {
    CheckMusicId(musicID);
    return MusicFolder() / (std::string(musicID) + ".mp3");
}

fs::path DownloadManager::ChartCopyPath(std::string_view musicID) {
    CheckMusicId(musicID);
    return MusicFolder() / (std::string(musicID) + ".json");
}

fs::path DownloadManager::TableCopyPath(std::string_view name) {
    CheckMusicId(name);  // the same rule: a plain file name
    return engine::DataFolder::Get() / "Tables" / (std::string(name) + ".json");
}

fs::path DownloadManager::CoverPath(std::string_view musicID, std::string_view type) {
    CheckMusicId(musicID);
    if (type.empty() || type.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string_view::npos)
        throw std::invalid_argument("cover type \"" + std::string(type) + "\" must be a lower-case file extension");
    return MusicFolder() / (std::string(musicID) + "." + std::string(type));
}

void DownloadManager::KeepLocalFiles(std::string musicID, fs::path audio, fs::path cover) {
    CheckMusicId(musicID);
    _localFiles[std::move(musicID)] = LocalFiles{std::move(audio), std::move(cover)};
}

bool DownloadManager::CheckMusicExist(std::string_view musicID) {
    if (auto local = _localFiles.find(musicID); local != _localFiles.end()) {
        std::error_code ec;
        return fs::is_regular_file(local->second.audio, ec);
    }
    const fs::path path = AudioPath(musicID);
    PrepareFolder(path.parent_path());
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void DownloadManager::PrepareFolder(const fs::path& folder) {
    engine::CreateFolders(folder);
    if (std::find(preparedFolders_.begin(), preparedFolders_.end(), folder) != preparedFolders_.end()) return;
    preparedFolders_.push_back(folder);
    for (const std::string& name : engine::RemoveStaleTemporaries(folder))
        spdlog::info("removed {} in {}, left by a download that did not finish", name, folder.string());
}

std::string DownloadManager::CheckRecordedSize(const fs::path& path) {
    const fs::path record = SizeRecordPath(path);
    std::error_code ec;
    if (!fs::is_regular_file(record, ec)) return {};
    std::string text;
    try {
        text = ReadSmallFile(record);
    } catch (const std::exception& e) {
        return "its size record " + record.string() + " " + e.what();
    }
    std::uintmax_t expected = 0;
    const char* end = text.data() + text.size();
    auto [at, rc] = std::from_chars(text.data(), end, expected);
    while (at != end && (*at == '\n' || *at == '\r')) ++at;
    if (rc != std::errc() || at != end) return "its size record " + record.string() + " is not a byte count";
    const std::uintmax_t actual = fs::file_size(path, ec);
    if (ec) return "its size cannot be read: " + ec.message();
    if (actual != expected)
        return "it holds " + std::to_string(actual) + " bytes where the download had " + std::to_string(expected);
    return {};
}

void DownloadManager::KeepAudioClip(std::string musicID, std::shared_ptr<engine::AudioClip> clip) {
    CheckMusicId(musicID);
    _audioClips[std::move(musicID)] = std::move(clip);
}

engine::Task<std::shared_ptr<engine::AudioClip>> DownloadManager::DownloadAudioClip(std::string musicAddress,
                                                                                    std::string musicID) {
    CheckMusicId(musicID);
    if (auto it = _audioClips.find(musicID); it != _audioClips.end()) co_return it->second;
    if (auto local = _localFiles.find(musicID); local != _localFiles.end()) {
        const fs::path path = local->second.audio;
        std::shared_ptr<engine::AudioClip> clip;
        try {
            clip = engine::AudioClip::Load(path, musicID, engine::AudioClip::LoadMode::Stream);
            if (clip->frames() <= 0) throw engine::AudioError(path.string(), "it holds no sound");
        } catch (const engine::AudioError& e) {
            throw std::runtime_error("audio of song \"" + musicID + "\" in the library is not usable: " + e.what() +
                                     "; import the file again");
        }
        _audioClips[musicID] = clip;
        co_return clip;
    }

    const fs::path path = AudioPath(musicID);
    PrepareFolder(path.parent_path());
    std::error_code ec;
    std::string damaged;  // why the local copy is not used
    if (fs::is_regular_file(path, ec)) {
        // A copy cut short or no longer audio would stand in for the song for good.
        damaged = CheckRecordedSize(path);
        if (damaged.empty()) {
            try {
                auto clip = engine::AudioClip::Load(path, musicID, engine::AudioClip::LoadMode::Stream);
                if (clip->frames() <= 0) throw engine::AudioError(path.string(), "it holds no sound");
                _audioClips[musicID] = clip;
                co_return clip;
            } catch (const engine::AudioError& e) {
                damaged = e.what();
            }
        }
        spdlog::warn("local copy {} of song \"{}\" is not usable ({}); downloading it again", path.string(), musicID,
                     damaged);
    }

    auto response = co_await engine::WebClient::Instance().Get(musicAddress, BytesRequest());
    if (!response.ok())
        ThrowFetchError("audio of song \"" + musicID + "\"", response,
                        damaged.empty() ? std::string() : "; the local copy " + path.string() + " is not usable either: " + damaged);
    // Opened (every frame found) before it is copied: bytes that are not audio must not become a
    // local copy, because a copy is never fetched again.
    auto audio = engine::EncodedAudio::FromMemory(std::move(response.body), musicID);
    auto clip = engine::AudioClip::Stream(audio, musicID);
    // The bytes are let go once their copy is written and the clip reads the copy. Waiting for that
    // here keeps them from adding to what a run's set-up builds next: a 20-minute song is 19 MB of
    // MP3, which the road of its chart would otherwise be built beside. The wait is one write of
    // the song (milliseconds) on its first play only, and blocks rather than waiting frames, so a
    // headless run starts on the same frame however fast the disk is.
    WriteLocalCopy(path, std::move(audio)).wait();
    // Another request for the song may have finished meanwhile; keep the clip callers already have.
    auto [it, inserted] = _audioClips.try_emplace(musicID, clip);
    co_return it->second;
}

namespace {

// Covers fetched and decoded at once. A flick through a long list asks for many covers in a few
// frames: they wait their turn before their bytes are fetched, so that neither downloaded bytes,
// threads nor full-size pictures pile up, and the ones nobody wants any more by then are dropped.
constexpr int kMaxCoverWork = 2;
int g_coverWork = 0;  // main thread only

// Requests not yet completed, whether waiting for a slot or in one. Counted outside the manager:
// a request's frame can outlive the service it was made by.
int g_coverRequests = 0;  // main thread only

// Counts one in `count` for as long as it lives (in a request's frame).
class Counted {
public:
    explicit Counted(int& count) : _count(count) { ++_count; }
    ~Counted() { --_count; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

private:
    int& _count;
};

// One cover is decoded at a time: a full-size cover takes its whole size in pixels while the
// decoder works (4 MB at 1024 px, whatever it is shrunk to), and two of them at once at the end
// of a run put the peak of a whole song's play 8 MB higher. Fetching still goes two at a time.
std::mutex g_decoding;

// Decodes (and shrinks) a cover on a worker thread; the task waits a frame at a time, so the
// main thread never stalls on a large picture.
engine::Task<std::shared_ptr<engine::Texture>> DecodeOffThread(std::function<std::vector<std::uint8_t>()> read,
                                                               std::string name, std::string source, int maxSide) {
    auto work = std::async(std::launch::async, [read = std::move(read), name, source, maxSide] {
        const std::vector<std::uint8_t> bytes = read();
        const std::lock_guard one(g_decoding);
        return engine::Texture::Decode(bytes, name, source, maxSide);
    });
    while (work.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await engine::NextFrame{};
    co_return work.get();
}

std::size_t PixelBytes(const engine::Texture& t) { return t.rgba().size(); }

}  // namespace

std::shared_ptr<engine::Texture> DownloadManager::FindCover(const std::string& key) {
    auto it = _coverTextures.find(key);
    if (it == _coverTextures.end()) return nullptr;
    _coverUse.splice(_coverUse.begin(), _coverUse, it->second.use);
    return it->second.texture;
}

std::shared_ptr<engine::Texture> DownloadManager::KeepCover(const std::string& key, std::shared_ptr<engine::Texture> cover) {
    if (auto held = FindCover(key)) return held;  // decoded twice at once: the first one stays
    _coverUse.push_front(key);
    _coverTextures.emplace(key, CachedCover{cover, _coverUse.begin()});
    _coverBytes += PixelBytes(*cover);
    // The newest always stays, even when it alone is over the bound.
    while (_coverBytes > _coverLimit && _coverUse.size() > 1) {
        auto last = _coverTextures.find(_coverUse.back());
        _coverBytes -= PixelBytes(*last->second.texture);
        _coverTextures.erase(last);
        _coverUse.pop_back();
    }
    return cover;
}

int DownloadManager::CoversInFlight() { return g_coverRequests; }

engine::Task<std::shared_ptr<engine::Texture>> DownloadManager::DownloadCoverTexture(std::string address,
                                                                                    std::string musicID,
                                                                                    std::string type, int maxSide,
                                                                                    std::function<bool()> wanted) {
    CheckMusicId(musicID);
    const std::string key = musicID + "@" + std::to_string(std::max(maxSide, 0));
    if (auto held = FindCover(key)) co_return held;
    const Counted asked(g_coverRequests);
    while (g_coverWork >= kMaxCoverWork) {
        if (wanted && !wanted()) co_return nullptr;
        co_await engine::NextFrame{};
    }
    if (wanted && !wanted()) co_return nullptr;
    // Another request may have brought the same cover meanwhile.
    if (auto held = FindCover(key)) co_return held;
    const Counted slot(g_coverWork);

    if (auto local = _localFiles.find(musicID); local != _localFiles.end()) {
        const fs::path path = local->second.cover;
        std::shared_ptr<engine::Texture> cover;
        try {
            std::function<std::vector<std::uint8_t>()> read = [path] { return ReadBytes(path); };
            auto decoding = DecodeOffThread(std::move(read), musicID, path.string(), maxSide);
            cover = co_await decoding;
        } catch (const engine::ImageError& e) {
            throw std::runtime_error("cover of song \"" + musicID + "\" in the library is not a picture: " + e.what());
        }
        co_return KeepCover(key, std::move(cover));
    }

    const fs::path path = CoverPath(musicID, type);
    PrepareFolder(path.parent_path());
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        std::shared_ptr<engine::Texture> cover;
        try {
            if (std::string cut = CheckRecordedSize(path); !cut.empty()) throw engine::AssetError(path.string() + ": " + cut);
            // Named first: temporaries with destructors inside a co_await expression are not
            // reliably destroyed once by every compiler we build with.
            std::function<std::vector<std::uint8_t>()> read = [path] { return ReadBytes(path); };
            auto decoding = DecodeOffThread(std::move(read), musicID, path.string(), maxSide);
            cover = co_await decoding;
        } catch (const engine::ImageError& e) {
            // A damaged copy would otherwise stand in for the cover for good.
            spdlog::warn("cover of song \"{}\": {}; fetching it again", musicID, e.what());
            fs::remove(path, ec);
        }
        if (cover) co_return KeepCover(key, std::move(cover));
    }

    auto response = co_await engine::WebClient::Instance().Get(address, BytesRequest());
    if (!response.ok()) ThrowFetchError("cover of song \"" + musicID + "\"", response);
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(response.body));
    std::shared_ptr<engine::Texture> cover;
    try {
        std::function<std::vector<std::uint8_t>()> read = [bytes] { return *bytes; };
        auto decoding = DecodeOffThread(std::move(read), musicID, address, maxSide);
        cover = co_await decoding;
    } catch (const engine::ImageError& e) {
        throw std::runtime_error("cover of song \"" + musicID + "\" from " + address + " is not a picture: " + e.what());
    }
    WriteLocalCopy(path, std::move(*bytes));
    co_return KeepCover(key, std::move(cover));
}

engine::Task<std::string> DownloadManager::DownloadJSON(std::string jsonAddress, std::string what,
                                                        std::optional<fs::path> copy) {
    auto response = co_await engine::WebClient::Instance().Get(jsonAddress);
    if (response.ok()) co_return std::move(response.text);
    if (copy && !IsShutdown(response)) {
        if (auto kept = ReadTextCopy(*copy, jsonAddress)) {
            spdlog::warn("offline: {}; using the copy kept in {}", FetchError(what, response), copy->string());
            co_return std::move(*kept);
        }
    }
    ThrowFetchError(what, response);
}

void DownloadManager::KeepTextCopy(fs::path path, std::string address, std::string text) {
    // A file:// address is on this machine already: there is no server to be without.
    if (address.size() >= 5 && std::equal(address.begin(), address.begin() + 5, "file:", [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        }))
        return;
    PrepareFolder(path.parent_path());
    StartWrite([path = std::move(path), document = TextCopyDocument(address, text)] {
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) {
            try {
                if (ReadSmallFile(path) == document) return;  // already the copy
            } catch (const std::exception&) {
                // replaced below
            }
        }
        engine::WriteFileAtomic(path, document);
    });
}

std::optional<std::string> DownloadManager::ReadTextCopy(const fs::path& path, std::string_view address) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    try {
        const nlohmann::json kept = nlohmann::json::parse(ReadSmallFile(path));
        if (!kept.is_object() || !kept.contains("address") || !kept.contains("text") || !kept["address"].is_string() ||
            !kept["text"].is_string())
            throw std::runtime_error("it is not a kept copy");
        if (kept["address"].get<std::string>() != address) {
            spdlog::info("the copy in {} is of {}, not {}; not used", path.string(), kept["address"].get<std::string>(),
                         address);
            return std::nullopt;
        }
        return kept["text"].get<std::string>();
    } catch (const std::exception& e) {
        spdlog::warn("the copy in {} cannot be used: {}", path.string(), e.what());
        return std::nullopt;
    }
}

void DownloadManager::ClearAudioClips(std::optional<std::string_view> clipName) {
    if (!clipName) {
        _audioClips.clear();
        return;
    }
    if (auto it = _audioClips.find(*clipName); it != _audioClips.end()) _audioClips.erase(it);
}

void DownloadManager::ClearCoverTexture() {
    _coverTextures.clear();
    _coverUse.clear();
    _coverBytes = 0;
}

void DownloadManager::WriteLocalCopy(fs::path path, std::vector<std::uint8_t> bytes) {
    StartWrite([path = std::move(path), bytes = std::move(bytes)] { WriteCopyAndRecord(path, bytes); });
}

std::shared_future<void> DownloadManager::WriteLocalCopy(fs::path path, std::shared_ptr<engine::EncodedAudio> audio) {
    return StartWrite([path = std::move(path), audio = std::move(audio)] {
        if (auto bytes = audio->memory()) WriteCopyAndRecord(path, *bytes);
        if (!audio->MoveToFile(path))
            spdlog::info("{} no longer holds the bytes just written; song \"{}\" plays from memory", path.string(),
                         audio->where());
    });
}

// The only work off the main thread: each write touches nothing but its own bytes and files.
std::shared_future<void> DownloadManager::StartWrite(std::function<void()> write) {
    std::lock_guard lock(writesLock_);
    std::erase_if(writes_, [](const std::shared_future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    writes_.push_back(std::async(std::launch::async, [write = std::move(write)] {
        try {
            write();
        } catch (const std::exception& e) {
            // What was fetched is in use from memory; the next launch fetches it again.
            spdlog::warn("local copy was not written: {}", e.what());
        }
    }).share());
    return writes_.back();
}

void DownloadManager::WaitForLocalCopies() {
    std::vector<std::shared_future<void>> pending;
    {
        std::lock_guard lock(writesLock_);
        pending.swap(writes_);
    }
    for (auto& f : pending) f.wait();
}

}  // namespace lumo
