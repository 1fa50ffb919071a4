#include "music/download_manager.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <spdlog/spdlog.h>

#include "engine/assets/asset_error.h"
#include "engine/audio/audio_clip.h"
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

// A failed fetch fails the task naming the address; one cut short because the game is closing is
// no fault of the address, and unwinds its waiters as any wait does when the engine stops.
[[noreturn]] void ThrowFetchError(std::string_view what, const engine::WebResponse& r) {
    const engine::Engine* e = engine::Engine::TryGet();
    if (r.cancelled && (!e || e->stopping())) throw engine::EngineStopped();
    throw std::runtime_error(FetchError(what, r));
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("local copy " + path.string() + " cannot be read");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("local copy " + path.string() + " could not be read whole");
    return bytes;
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

fs::path DownloadManager::CoverPath(std::string_view musicID, std::string_view type) {
    CheckMusicId(musicID);
    if (type.empty() || type.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string_view::npos)
        throw std::invalid_argument("cover type \"" + std::string(type) + "\" must be a lower-case file extension");
    return MusicFolder() / (std::string(musicID) + "." + std::string(type));
}

bool DownloadManager::CheckMusicExist(std::string_view musicID) {
    const fs::path path = AudioPath(musicID);
    engine::CreateFolders(path.parent_path());
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void DownloadManager::KeepAudioClip(std::string musicID, std::shared_ptr<engine::AudioClip> clip) {
    CheckMusicId(musicID);
    _audioClips[std::move(musicID)] = std::move(clip);
}

engine::Task<std::shared_ptr<engine::AudioClip>> DownloadManager::DownloadAudioClip(std::string musicAddress,
                                                                                    std::string musicID) {
    CheckMusicId(musicID);
    if (auto it = _audioClips.find(musicID); it != _audioClips.end()) co_return it->second;

    const fs::path path = AudioPath(musicID);
    engine::CreateFolders(path.parent_path());
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        auto clip = engine::AudioClip::Load(path, musicID, engine::AudioClip::LoadMode::Stream);
        _audioClips[musicID] = clip;
        co_return clip;
    }

    auto response = co_await engine::WebClient::Instance().Get(musicAddress, BytesRequest());
    if (!response.ok()) ThrowFetchError("audio of song \"" + musicID + "\"", response);
    // Decoded before it is copied: bytes that are not audio must not become a local copy, because
    // a copy is never fetched again.
    auto clip = engine::AudioClip::FromBytes(response.body, musicID);
    WriteLocalCopy(path, std::move(response.body));
    // Another request for the song may have finished meanwhile; keep the clip callers already have.
    auto [it, inserted] = _audioClips.try_emplace(musicID, clip);
    co_return it->second;
}

engine::Task<std::shared_ptr<engine::Texture>> DownloadManager::DownloadCoverTexture(std::string address,
                                                                                    std::string musicID,
                                                                                    std::string type) {
    CheckMusicId(musicID);
    if (auto it = _coverTextures.find(musicID); it != _coverTextures.end()) co_return it->second;

    const fs::path path = CoverPath(musicID, type);
    engine::CreateFolders(path.parent_path());
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        try {
            auto cover = engine::Texture::Decode(ReadBytes(path), musicID, path.string());
            _coverTextures[musicID] = cover;
            co_return cover;
        } catch (const engine::ImageError& e) {
            // A damaged copy would otherwise stand in for the cover for good.
            spdlog::warn("cover of song \"{}\": {}; fetching it again", musicID, e.what());
            fs::remove(path, ec);
        }
    }

    auto response = co_await engine::WebClient::Instance().Get(address, BytesRequest());
    if (!response.ok()) ThrowFetchError("cover of song \"" + musicID + "\"", response);
    std::shared_ptr<engine::Texture> cover;
    try {
        cover = engine::Texture::Decode(response.body, musicID, address);
    } catch (const engine::ImageError& e) {
        throw std::runtime_error("cover of song \"" + musicID + "\" from " + address + " is not a picture: " + e.what());
    }
    WriteLocalCopy(path, std::move(response.body));
    auto [it, inserted] = _coverTextures.try_emplace(musicID, cover);
    co_return it->second;
}

engine::Task<std::string> DownloadManager::DownloadJSON(std::string jsonAddress, std::string what) {
    auto response = co_await engine::WebClient::Instance().Get(jsonAddress);
    if (!response.ok()) ThrowFetchError(what, response);
    co_return std::move(response.text);
}

void DownloadManager::ClearAudioClips(std::optional<std::string_view> clipName) {
    if (!clipName) {
        _audioClips.clear();
        return;
    }
    if (auto it = _audioClips.find(*clipName); it != _audioClips.end()) _audioClips.erase(it);
}

void DownloadManager::ClearCoverTexture() { _coverTextures.clear(); }

// The only work off the main thread: the write touches nothing but its own bytes and the file.
void DownloadManager::WriteLocalCopy(fs::path path, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(writesLock_);
    std::erase_if(writes_, [](std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    writes_.push_back(std::async(std::launch::async, [path = std::move(path), bytes = std::move(bytes)] {
        try {
            engine::CreateFolders(path.parent_path());
            engine::WriteFileAtomic(path, std::as_bytes(std::span(bytes)));
        } catch (const std::exception& e) {
            // The song still plays from memory; the next launch downloads it again.
            spdlog::warn("local copy {} was not written: {}", path.string(), e.what());
        }
    }));
}

void DownloadManager::WaitForLocalCopies() {
    std::vector<std::future<void>> pending;
    {
        std::lock_guard lock(writesLock_);
        pending.swap(writes_);
    }
    for (auto& f : pending) f.wait();
}

}  // namespace lumo
