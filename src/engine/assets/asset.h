#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_catalog.h"
#include "engine/assets/asset_error.h"
#include "engine/async/task.h"
#include "engine/audio/audio_clip.h"
#include "engine/image/texture.h"
#include "engine/scene/node.h"

namespace engine {

// A loaded catalogue entry: its object name, address and labels.
class Asset {
public:
    virtual ~Asset() = default;
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    const std::string& name() const { return name_; }
    const std::string& address() const { return address_; }
    const std::vector<std::string>& labels() const { return labels_; }
    AssetKind kind() const { return kind_; }
    bool HasLabel(std::string_view label) const;

protected:
    explicit Asset(const CatalogEntry& entry)
        : name_(entry.name), address_(entry.address), labels_(entry.labels), kind_(entry.kind) {}

private:
    std::string name_;
    std::string address_;
    std::vector<std::string> labels_;
    AssetKind kind_;
};

// A node tree outside every scene; Instantiate copies of root() into a scene.
class TemplateAsset final : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::Template;
    TemplateAsset(const CatalogEntry& entry, std::unique_ptr<Node> root) : Asset(entry), root_(std::move(root)) {}
    Node* root() const { return root_.get(); }

private:
    std::unique_ptr<Node> root_;
};

// A scene file, checked for shape: {"name": optional string, "nodes": [node, ...]}. Its nodes are
// built when the scene is loaded.
class SceneAsset final : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::Scene;
    SceneAsset(const CatalogEntry& entry, nlohmann::json json, std::string source)
        : Asset(entry), json_(std::move(json)), source_(std::move(source)) {}
    const nlohmann::json& json() const { return json_; }
    // The file as named in messages.
    const std::string& source() const { return source_; }

private:
    nlohmann::json json_;
    std::string source_;
};

class TextAsset final : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::Text;
    TextAsset(const CatalogEntry& entry, std::string text) : Asset(entry), text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class JsonAsset final : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::Json;
    JsonAsset(const CatalogEntry& entry, nlohmann::json json) : Asset(entry), json_(std::move(json)) {}
    const nlohmann::json& json() const { return json_; }

private:
    nlohmann::json json_;
};

// A sound clip (WAV or MP3), decoded whole when loaded; the clip carries the asset's name.
class AudioAsset final : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::Audio;
    AudioAsset(const CatalogEntry& entry, std::shared_ptr<AudioClip> clip) : Asset(entry), clip_(std::move(clip)) {}
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }

private:
    std::shared_ptr<AudioClip> clip_;
};

// A picture (PNG or JPEG), decoded whole when loaded; interface images name it by address.
class SpriteAsset final : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::Sprite;
    SpriteAsset(const CatalogEntry& entry, std::shared_ptr<const Texture> texture)
        : Asset(entry), texture_(std::move(texture)) {}
    const std::shared_ptr<const Texture>& texture() const { return texture_; }

private:
    std::shared_ptr<const Texture> texture_;
};

// Loading. Loaded assets are cached by address with a count of the loads holding them: every
// asset a load delivers counts once, Release takes one count back, and at zero the cache lets go
// (the next load reads the file again; shared pointers already handed out stay valid).
//
// The loads read their files on the main thread inside the task, then yield one frame, so a
// load completes - with its assets or with an AssetError - at the async point of the next frame,
// never inside the caller. A missing address, an unknown label or a file that fails to load fails
// the whole load and keeps no count.
namespace detail {
template <class T>
constexpr std::optional<AssetKind> KindOf() {
    if constexpr (std::is_same_v<T, Asset>)
        return std::nullopt;
    else
        return T::kKind;
}
Task<std::shared_ptr<Asset>> LoadOne(std::string address, std::optional<AssetKind> kind);
Task<std::vector<std::shared_ptr<Asset>>> LoadMany(std::vector<std::string> keys, MergeMode mode,
                                                   std::optional<AssetKind> kind);
std::shared_ptr<Asset> LoadOneNow(std::string_view address, std::optional<AssetKind> kind);
}  // namespace detail

// One asset by address; an asset of another kind than T is an AssetError.
template <class T = Asset>
Task<std::shared_ptr<T>> LoadAssetAsync(std::string address) {
    auto asset = co_await detail::LoadOne(std::move(address), detail::KindOf<T>());
    co_return std::static_pointer_cast<T>(std::move(asset));
}

// Every asset of kind T matching the keys (labels or addresses), in catalogue order.
template <class T = Asset>
Task<std::vector<std::shared_ptr<T>>> LoadAssetsAsync(std::vector<std::string> keys, MergeMode mode) {
    auto assets = co_await detail::LoadMany(std::move(keys), mode, detail::KindOf<T>());
    std::vector<std::shared_ptr<T>> out;
    out.reserve(assets.size());
    for (auto& a : assets) out.push_back(std::static_pointer_cast<T>(std::move(a)));
    co_return out;
}

// Every asset of kind T carrying the label, in catalogue order.
template <class T = Asset>
Task<std::vector<std::shared_ptr<T>>> LoadAssetsAsync(std::string label) {
    return LoadAssetsAsync<T>(std::vector<std::string>{std::move(label)}, MergeMode::Union);
}

// The same load finished before returning, for start-up code and tools; counts like any load.
template <class T = Asset>
std::shared_ptr<T> LoadAssetNow(std::string_view address) {
    return std::static_pointer_cast<T>(detail::LoadOneNow(address, detail::KindOf<T>()));
}

// Gives back one load's count of the asset. False (and a warning) for an asset that no load holds.
bool Release(const Asset* asset);
template <class T>
bool Release(const std::shared_ptr<T>& asset) {
    return Release(static_cast<const Asset*>(asset.get()));
}

// How many loads hold the asset at `address` (0 when it is not cached).
int LoadCount(std::string_view address);

}  // namespace engine
