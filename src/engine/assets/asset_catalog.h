#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_error.h"

namespace engine {

enum class AssetKind { Scene, Template, Text, Json, Audio, Sprite };
std::string_view KindName(AssetKind kind);

// How a load by several keys combines the keys' assets.
enum class MergeMode {
    UseFirst,      // the assets of the first key that has any
    Union,         // assets carrying any of the keys
    Intersection,  // assets carrying every key
};

struct CatalogEntry {
    std::string address;
    std::string file;  // relative to the assets folder, '/'-separated
    std::string name;  // the object name; the file's stem unless the catalogue says otherwise
    AssetKind kind = AssetKind::Json;
    std::vector<std::string> labels;
    bool HasLabel(std::string_view label) const;
};

// The address-and-label catalogue, read from <assets>/catalog.json:
//
//   {"assets": [
//     {"address": "Assets/GameData/Scenes/Game.scene", "file": "scenes/Game.json", "kind": "scene",
//      "labels": ["Scenes"], "name": "Game"},
//     {"folder": "templates/GameFab", "kind": "template", "labels": ["GameFab"],
//      "addressPrefix": "Assets/GameData/Prefabs/GameFab/"}
//   ]}
//
// kind is one of "scene", "template", "text", "json", "audio", "sprite"; labels and name are optional.
// A folder entry adds every file of its kind directly inside the folder (*.json; *.wav and *.mp3 for
// audio; *.png, *.jpg and *.jpeg for sprites),
// sorted by file name, each with the address
// addressPrefix + file stem (the prefix defaults to the folder followed by '/'), the entry's kind
// and labels, and its stem as name — so a new template needs no catalogue edit. Entries keep the
// file's order, which is the order of every label load. Paths must stay inside the assets folder:
// absolute paths and ".." steps are refused.
class AssetCatalog {
public:
    // Reads <assetsDir>/catalog.json; throws AssetError naming the fault.
    explicit AssetCatalog(std::filesystem::path assetsDir);

    // The catalogue the loaders use, opened from DefaultRoot() on first use. It describes the
    // assets folder and lives for the whole process, outside the owner of the services.
    static AssetCatalog& Instance();
    // Makes the catalogue of `assetsDir` the current one and empties the load cache (assets still
    // held elsewhere stay valid; releasing them later is harmless).
    static AssetCatalog& Open(const std::filesystem::path& assetsDir);
    // $LUMO_ASSETS_DIR when set, else the source tree's assets folder.
    static std::filesystem::path DefaultRoot();

    const std::filesystem::path& root() const { return root_; }
    const std::vector<CatalogEntry>& entries() const { return entries_; }
    const CatalogEntry* Find(std::string_view address) const;
    // A key is known when it is an address or a label that some entry (or folder entry) declares.
    bool IsKnownKey(std::string_view key) const;
    // Entries matching the keys (by address or label), in catalogue order. An unknown key raises
    // AssetError; known keys that match nothing give an empty list.
    std::vector<const CatalogEntry*> Select(const std::vector<std::string>& keys, MergeMode mode) const;
    // The file on disk and the name used in messages ("assets/templates/GameFab/Road.json").
    std::filesystem::path PathOf(const CatalogEntry& entry) const;
    std::string DisplayName(const CatalogEntry& entry) const;

private:
    void Add(CatalogEntry entry);
    std::filesystem::path root_;
    std::string displayRoot_;
    std::vector<CatalogEntry> entries_;
    std::unordered_map<std::string, std::size_t> byAddress_;
    std::set<std::string, std::less<>> labels_;
};

}  // namespace engine
