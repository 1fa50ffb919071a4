/*
 * Turns catalogue entries into typed assets and shares them through one cache keyed by address,
 * where each entry carries its load count. Single and batch loads both end in Acquire, which
 * either raises the count or reads the file. The task versions do that work first, hold on to the
 * result or the exception, and deliver it after one frame. Release undoes one Acquire.
 */
#include "engine/assets/asset.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>

#include <spdlog/spdlog.h>

#include "engine/assets/node_json.h"
#include "engine/audio/audio_error.h"
#include "engine/image/image_error.h"

namespace engine {

using nlohmann::json;

bool Asset::HasLabel(std::string_view label) const {
    return std::find(labels_.begin(), labels_.end(), label) != labels_.end();
}

namespace {

// While an entry is in the cache its count is at least 1: Acquire inserts it with 1, and Release
// erases it on reaching zero.
struct Cached {
    std::shared_ptr<Asset> asset;
    int count = 0;
};

std::unordered_map<std::string, Cached>& Cache() {
    static std::unordered_map<std::string, Cached> cache;
    return cache;
}

std::string ReadFile(const AssetCatalog& catalog, const CatalogEntry& entry) {
    // Binary mode keeps sound and picture bytes unchanged; the string serves as a plain byte
    // buffer for those kinds.
    std::ifstream in(catalog.PathOf(entry), std::ios::binary);
    if (!in) throw AssetError(catalog.DisplayName(entry) + ": cannot be read");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AssetError(catalog.DisplayName(entry) + ": read failed");
    return text;
}

json ParseJson(const std::string& text, const std::string& source) {
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        throw AssetError(source + ": invalid JSON: " + e.what());
    }
}

// Checks only the outer object, not the nodes inside the array. Unknown keys are refused, so a
// misspelt "nodes" is reported by name instead of being ignored.
void CheckSceneShape(const json& j, const std::string& source) {
    if (!j.is_object()) throw AssetError(source + ": a scene must be an object");
    for (auto& [key, v] : j.items()) {
        if (key == "name") {
            if (!v.is_string()) throw AssetError(source + ": \"name\" must be a string");
        } else if (key == "nodes") {
            if (!v.is_array()) throw AssetError(source + ": \"nodes\" must be an array");
        } else {
            throw AssetError(source + ": unknown key \"" + key + "\"");
        }
    }
    if (!j.contains("nodes")) throw AssetError(source + ": a scene has no \"nodes\"");
}

// Builds the asset class that matches the entry's kind. Parse, audio and image errors are rethrown
// as AssetError, so callers have one type to catch for them.
std::shared_ptr<Asset> Read(const AssetCatalog& catalog, const CatalogEntry& entry) {
    const std::string source = catalog.DisplayName(entry);
    std::string text = ReadFile(catalog, entry);
    switch (entry.kind) {
        case AssetKind::Template:
            return std::make_shared<TemplateAsset>(entry, NodeFromJson(ParseJson(text, source), source));
        case AssetKind::Scene: {
            json j = ParseJson(text, source);
            CheckSceneShape(j, source);
            return std::make_shared<SceneAsset>(entry, std::move(j), source);
        }
        case AssetKind::Text:
            return std::make_shared<TextAsset>(entry, std::move(text));
        case AssetKind::Json:
            return std::make_shared<JsonAsset>(entry, ParseJson(text, source));
        case AssetKind::Audio:
            try {
                // A view into text without a copy, so text has to outlive the decoding call.
                auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
                return std::make_shared<AudioAsset>(entry, AudioClip::FromBytes(bytes, entry.name));
            } catch (const AudioError& e) {
                throw AssetError(source + ": " + e.what());
            }
        case AssetKind::Sprite: {
            auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
            try {
                return std::make_shared<SpriteAsset>(entry, Texture::Decode(bytes, entry.name, source));
            } catch (const ImageError& e) {
                // No prefix is added here, because Decode was itself given source; FromBytes above
                // received only the entry's name.
                throw AssetError(e.what());
            }
        }
    }
    throw AssetError(source + ": unsupported asset kind");
}

// Takes one count of the entry's asset, reading it when it is not cached.
std::shared_ptr<Asset> Acquire(const AssetCatalog& catalog, const CatalogEntry& entry) {
    auto& cache = Cache();
    if (auto it = cache.find(entry.address); it != cache.end()) {
        ++it->second.count;
        return it->second.asset;
    }
    // Read may throw, and it runs before the cache is touched, so a failed load leaves no entry
    // behind and a later load tries the file again.
    auto asset = Read(catalog, entry);
    cache.emplace(entry.address, Cached{asset, 1});
    return asset;
}

// An empty kind accepts everything. LoadOneNow calls this before Acquire, so a mismatch takes no
// count.
void CheckKind(const CatalogEntry& entry, std::optional<AssetKind> kind) {
    if (kind && entry.kind != *kind)
        throw AssetError("asset \"" + entry.address + "\" is a " + std::string(KindName(entry.kind)) + ", not a " +
                         std::string(KindName(*kind)));
}

// Entries of another kind are skipped here, not treated as errors as in CheckKind. Select lists an
// entry at most once, so a batch adds one count per asset even when several keys match it.
std::vector<std::shared_ptr<Asset>> AcquireAll(const std::vector<std::string>& keys, MergeMode mode,
                                               std::optional<AssetKind> kind) {
    const AssetCatalog& catalog = AssetCatalog::Instance();
    std::vector<std::shared_ptr<Asset>> out;
    try {
        for (const CatalogEntry* e : catalog.Select(keys, mode))
            if (!kind || e->kind == *kind) out.push_back(Acquire(catalog, *e));
    } catch (...) {
        // A failed batch keeps no count of the assets it had already taken.
        for (auto& a : out) Release(a.get());
        throw;
    }
    return out;
}

}  // namespace

namespace detail {

// Forgets all counts at once. Assets already handed out live on through their shared pointers, but
// releasing one afterwards returns false with a warning.
void ClearAssetCache() { Cache().clear(); }

std::shared_ptr<Asset> LoadOneNow(std::string_view address, std::optional<AssetKind> kind) {
    const AssetCatalog& catalog = AssetCatalog::Instance();
    const CatalogEntry* entry = catalog.Find(address);
    if (!entry) throw AssetError("no asset has the address \"" + std::string(address) + "\"");
    CheckKind(*entry, kind);
    return Acquire(catalog, *entry);
}

Task<std::shared_ptr<Asset>> LoadOne(std::string address, std::optional<AssetKind> kind) {
    std::shared_ptr<Asset> asset;
    std::exception_ptr error;
    try {
        asset = LoadOneNow(address, kind);
    } catch (...) {
        // The exception is stored because co_await is not allowed inside a handler, and so that
        // failure arrives after the same one-frame wait as success.
        error = std::current_exception();
    }
    co_await NextFrame{};
    if (error) std::rethrow_exception(error);
    co_return asset;
}

Task<std::vector<std::shared_ptr<Asset>>> LoadMany(std::vector<std::string> keys, MergeMode mode,
                                                   std::optional<AssetKind> kind) {
    std::vector<std::shared_ptr<Asset>> assets;
    std::exception_ptr error;
    try {
        // Counts are taken before the yield, so LoadCount already includes this batch while the
        // task is waiting.
        assets = AcquireAll(keys, mode, kind);
    } catch (...) {
        error = std::current_exception();
    }
    co_await NextFrame{};
    if (error) std::rethrow_exception(error);
    co_return assets;
}

}  // namespace detail

bool Release(const Asset* asset) {
    if (!asset) return false;
    auto& cache = Cache();
    auto it = cache.find(asset->address());
    // The pointer is compared as well as the address: an asset kept from before a reload has the
    // same address but must not take a count from its replacement.
    if (it == cache.end() || it->second.asset.get() != asset) {
        spdlog::warn("release of asset \"{}\" that no load holds", asset->address());
        return false;
    }
    // With two loads the first release leaves 1 and the second erases the entry. Erasing drops the
    // cache's reference, which may destroy the asset, so it must not be touched after this.
    if (--it->second.count <= 0) cache.erase(it);
    return true;
}

int LoadCount(std::string_view address) {
    auto& cache = Cache();
    auto it = cache.find(std::string(address));
    return it == cache.end() ? 0 : it->second.count;
}

}  // namespace engine
