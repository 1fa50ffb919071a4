/*
 * Reads catalog.json from the assets folder into a flat list of entries and answers lookups by
 * address or label. The constructor validates each listed item, expands folder items into one
 * entry per matching file, and passes the results to Add, which keeps the address index in step
 * with the list. One catalogue is current at a time: Instance creates it on first use and Open
 * replaces it. Find and Select return pointers into the catalogue's own entries, so they must not
 * outlive it.
 */
#include "engine/assets/asset_catalog.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

namespace engine {

namespace detail {
void ClearAssetCache();  // asset.cpp
}

using nlohmann::json;
namespace fs = std::filesystem;

// These names are also the spellings accepted in catalog.json, because ParseKind compares against
// them.
std::string_view KindName(AssetKind kind) {
    switch (kind) {
        case AssetKind::Scene: return "scene";
        case AssetKind::Template: return "template";
        case AssetKind::Text: return "text";
        case AssetKind::Json: return "json";
        case AssetKind::Audio: return "audio";
        case AssetKind::Sprite: return "sprite";
    }
    return "?";
}

bool CatalogEntry::HasLabel(std::string_view label) const {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

namespace {

// Tries each listed kind through KindName, so the spellings live in one place. A new kind has to
// join this list too, or the catalogue will reject it as unknown.
std::optional<AssetKind> ParseKind(std::string_view s) {
    for (AssetKind k :
         {AssetKind::Scene, AssetKind::Template, AssetKind::Text, AssetKind::Json, AssetKind::Audio, AssetKind::Sprite})
        if (KindName(k) == s) return k;
    return std::nullopt;
}

// Reads the fields of one catalogue item and prefixes each error with where_. It keeps a reference
// to the JSON, so the parsed document must outlive the reader.
class EntryReader {
public:
    EntryReader(std::string where, const json& j) : where_(std::move(where)), j_(j) {
        if (!j.is_object()) Fail("must be an object");
    }
    [[noreturn]] void Fail(const std::string& what) const { throw AssetError(where_ + ": " + what); }

    // A missing key gives nullopt, but a key that is present with a non-string or empty value
    // fails. Optional fields can therefore be left out but not left blank.
    std::optional<std::string> String(const char* key) const {
        auto it = j_.find(key);
        if (it == j_.end()) return std::nullopt;
        if (!it->is_string() || it->get_ref<const std::string&>().empty())
            Fail(std::string("\"") + key + "\" must be a non-empty string");
        return it->get<std::string>();
    }
    std::string Required(const char* key) const {
        auto s = String(key);
        if (!s) Fail(std::string("has no \"") + key + "\"");
        return *s;
    }
    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        auto it = j_.find("labels");
        if (it == j_.end()) return out;
        if (!it->is_array()) Fail("\"labels\" must be an array of strings");
        for (auto& l : *it) {
            if (!l.is_string() || l.get_ref<const std::string&>().empty())
                Fail("\"labels\" must be an array of non-empty strings");
            out.push_back(l.get<std::string>());
        }
        return out;
    }
    // Besides catching typing errors, this keeps the two item forms apart: a folder item with an
    // "address" fails, for instance.
    void OnlyKeys(std::initializer_list<std::string_view> allowed) const {
        for (auto& [key, v] : j_.items())
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) Fail("unknown key \"" + key + "\"");
    }

private:
    std::string where_;
    const json& j_;
};

// The files a folder entry of this kind picks up.
bool FolderTakes(AssetKind kind, const fs::path& file) {
    // Extensions are compared exactly, including case, so "a.PNG" is not picked up for a sprite
    // folder.
    const auto ext = file.extension();
    if (kind == AssetKind::Audio) return ext == ".wav" || ext == ".mp3";
    if (kind == AssetKind::Sprite) return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
    return ext == ".json";
}

// A relative path that cannot leave the assets folder, '/'-separated.
std::string SafeRelative(const EntryReader& r, const std::string& path) {
    fs::path p(path);
    // The root checks matter on Windows, where "C:x" and "/x" are not absolute yet still do not
    // start from the assets folder.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory())
        r.Fail("path \"" + path + "\" must be relative to the assets folder");
    // Looks at the path as written, before normalising, so "a/../b" is refused even though it
    // would reduce to "b".
    for (auto& part : p)
        if (part == "..") r.Fail("path \"" + path + "\" leaves the assets folder");
    // Gives one spelling per path: "ui//icons/./" becomes "ui/icons/", and the loop below then
    // strips the trailing slash.
    std::string normal = p.lexically_normal().generic_string();
    while (!normal.empty() && normal.back() == '/') normal.pop_back();
    if (normal.empty() || normal == ".") r.Fail("path \"" + path + "\" names the assets folder itself");
    return normal;
}

std::unique_ptr<AssetCatalog>& CurrentSlot() {
    static std::unique_ptr<AssetCatalog> current;
    return current;
}

}  // namespace

AssetCatalog::AssetCatalog(fs::path assetsDir) : root_(std::move(assetsDir)) {
    fs::path name = root_.lexically_normal();
    // A root written with a trailing slash, such as "data/assets/", has an empty filename; its
    // parent path is "data/assets", which yields the display name "assets".
    if (!name.has_filename()) name = name.parent_path();
    displayRoot_ = name.filename().string();
    if (displayRoot_.empty()) displayRoot_ = root_.string();

    const std::string catalogName = displayRoot_ + "/catalog.json";
    std::ifstream in(root_ / "catalog.json", std::ios::binary);
    if (!in) throw AssetError(catalogName + ": cannot be read (assets folder " + root_.string() + ")");
    json doc;
    try {
        doc = json::parse(in);
    } catch (const json::parse_error& e) {
        throw AssetError(catalogName + ": invalid JSON: " + e.what());
    }
    // The order of the tests matters: doc["assets"] would insert a null member if the key were
    // absent.
    if (!doc.is_object() || !doc.contains("assets") || !doc["assets"].is_array())
        throw AssetError(catalogName + ": must be an object with an \"assets\" array");
    for (auto& [key, v] : doc.items())
        if (key != "assets") throw AssetError(catalogName + ": unknown key \"" + key + "\"");

    const json& list = doc["assets"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Positions count from 0, so the third item is reported as "entry 2".
        EntryReader r(catalogName + ": entry " + std::to_string(i), list[i]);
        auto kindText = r.Required("kind");
        auto kind = ParseKind(kindText);
        if (!kind) r.Fail("unknown kind \"" + kindText + "\" (scene, template, text, json, audio or sprite)");
        auto labels = r.Labels();
        // Labels are registered before any file is found, so the label of a folder without
        // matching files is still a known key and selects nothing instead of failing.
        for (auto& l : labels) labels_.insert(l);

        if (list[i].contains("folder")) {
            r.OnlyKeys({"folder", "kind", "labels", "addressPrefix"});
            std::string folder = SafeRelative(r, r.Required("folder"));
            // With folder "ui/icons" and no prefix given, "star.png" gets the address
            // "ui/icons/star", the file "ui/icons/star.png" and the name "star".
            std::string prefix = r.String("addressPrefix").value_or(folder + "/");
            fs::path dir = root_ / folder;
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) r.Fail("folder \"" + folder + "\" does not exist");
            // Only regular files directly in the folder are collected; subfolders are not entered.
            std::vector<std::string> files;
            for (auto& f : fs::directory_iterator(dir, ec))
                if (f.is_regular_file() && FolderTakes(*kind, f.path())) files.push_back(f.path().filename().string());
            if (ec) r.Fail("folder \"" + folder + "\" cannot be listed: " + ec.message());
            // Directory iteration has no specified order, so sorting is what makes the catalogue
            // order repeatable.
            std::sort(files.begin(), files.end());
            for (auto& f : files) {
                std::string stem = fs::path(f).stem().string();
                // The address drops the extension, so "star.png" and "star.jpg" in one sprite
                // folder collide and Add throws.
                Add(CatalogEntry{prefix + stem, folder + "/" + f, stem, *kind, labels});
            }
        } else {
            r.OnlyKeys({"address", "file", "kind", "labels", "name"});
            std::string file = SafeRelative(r, r.Required("file"));
            std::string address = r.Required("address");
            std::string objectName = r.String("name").value_or(fs::path(file).stem().string());
            // Add would refuse the duplicate as well, but failing here names the position of the
            // offending item.
            if (byAddress_.count(address)) r.Fail("address \"" + address + "\" is already in the catalogue");
            Add(CatalogEntry{std::move(address), std::move(file), std::move(objectName), *kind, std::move(labels)});
        }
    }
}

void AssetCatalog::Add(CatalogEntry entry) {
    if (byAddress_.count(entry.address))
        throw AssetError(displayRoot_ + "/catalog.json: address \"" + entry.address + "\" is listed twice");
    // Stores the position the entry is about to take, so the push must follow directly. An index
    // stays right when the list grows, where a pointer might not.
    byAddress_.emplace(entry.address, entries_.size());
    entries_.push_back(std::move(entry));
}

AssetCatalog& AssetCatalog::Instance() {
    auto& slot = CurrentSlot();
    // If construction throws, the slot stays empty and the next call tries again.
    if (!slot) slot = std::make_unique<AssetCatalog>(DefaultRoot());
    return *slot;
}

AssetCatalog& AssetCatalog::Open(const fs::path& assetsDir) {
    auto opened = std::make_unique<AssetCatalog>(assetsDir);  // a bad folder leaves the old one in place
    // Cached assets are found by address alone, so those of the old folder would otherwise be
    // served for equal addresses in the new one.
    detail::ClearAssetCache();
    // Destroys the previous catalogue; references and entry pointers taken from it are invalid
    // from here on.
    CurrentSlot() = std::move(opened);
    return *CurrentSlot();
}

fs::path AssetCatalog::DefaultRoot() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("LUMO_ASSETS_DIR"); env && *env) return fs::path(env);
    return fs::path(LUMO_SOURCE_DIR) / "assets";
}

const CatalogEntry* AssetCatalog::Find(std::string_view address) const {
    auto it = byAddress_.find(std::string(address));
    return it == byAddress_.end() ? nullptr : &entries_[it->second];
}

bool AssetCatalog::IsKnownKey(std::string_view key) const { return labels_.count(key) > 0 || Find(key) != nullptr; }

std::vector<const CatalogEntry*> AssetCatalog::Select(const std::vector<std::string>& keys, MergeMode mode) const {
    // All keys are checked up front, so an unknown one fails the call even in UseFirst mode when
    // an earlier key has matches.
    for (auto& k : keys)
        if (!IsKnownKey(k)) throw AssetError("no asset has the address or label \"" + k + "\"");
    auto matches = [](const CatalogEntry& e, const std::string& key) { return e.address == key || e.HasLabel(key); };
    std::vector<const CatalogEntry*> out;
    // Without this return, all would stay true below and an empty key list could select every
    // entry.
    if (keys.empty()) return out;
    // Takes the entries of the first key that matches something; a later key gets its turn only
    // when the earlier ones match nothing, as with the label of an empty folder.
    if (mode == MergeMode::UseFirst) {
        for (auto& k : keys) {
            for (auto& e : entries_)
                if (matches(e, k)) out.push_back(&e);
            if (!out.empty()) break;
        }
        return out;
    }
    // Going through entries rather than keys keeps catalogue order and lists each entry once. For
    // keys "a" and "b", an entry labelled only "a" has any true and all false, so Union takes it
    // and the remaining mode does not.
    for (auto& e : entries_) {
        bool any = false, all = true;
        for (auto& k : keys) {
            bool m = matches(e, k);
            any = any || m;
            all = all && m;
        }
        if (mode == MergeMode::Union ? any : all) out.push_back(&e);
    }
    return out;
}

fs::path AssetCatalog::PathOf(const CatalogEntry& entry) const { return root_ / fs::path(entry.file); }

// The short form used in messages, such as "assets/ui/star.png"; PathOf gives the path to open.
std::string AssetCatalog::DisplayName(const CatalogEntry& entry) const { return displayRoot_ + "/" + entry.file; }

}  // namespace engine
