/*
 * Loads scene assets, builds their nodes outside any scene and only then opens the new scene, so a
 * failed load or build happens before the open scene is touched. The loaders share BuildAndRelease
 * and OpenBuilt and differ in when each step runs.
 */
#include "engine/assets/scene_loader.h"

#include "engine/assets/node_json.h"
#include "engine/scene/scene.h"
#include "engine/scene/engine.h"

namespace engine {

namespace {

void OpenBuilt(BuiltScene built, const std::string& address) {
    Scene& scene = Engine::Instance().OpenScene(std::make_unique<Scene>(std::move(built.name), address));
    scene.AdoptAll(std::move(built.roots));
}

BuiltScene BuildAndRelease(const std::shared_ptr<SceneAsset>& asset) {
    // The scene's nodes are all it is needed for; the file is not kept once they exist.
    try {
        BuiltScene built = BuildScene(*asset);
        Release(asset);
        return built;
    } catch (...) {
        Release(asset);
        throw;
    }
}

}  // namespace

BuiltScene BuildScene(const SceneAsset& scene) {
    const auto& j = scene.json();
    BuiltScene built;
    auto name = j.find("name");
    // A "name" that is not a string is ignored rather than refused.
    built.name = name != j.end() && name->is_string() ? name->get<std::string>() : scene.name();
    for (auto& node : j.at("nodes")) built.roots.push_back(NodeFromJson(node, scene.source()));
    return built;
}

Task<void> LoadSceneAsync(std::string address) {
    auto asset = co_await LoadAssetAsync<SceneAsset>(address);
    OpenBuilt(BuildAndRelease(asset), address);
}

void LoadScene(const std::string& address) {
    auto built = std::make_shared<BuiltScene>(BuildAndRelease(LoadAssetNow<SceneAsset>(address)));
    // BuiltScene is move-only because of its unique_ptr roots; holding it through a shared pointer
    // keeps this lambda copyable.
    Engine::Instance().Post([built, address] { OpenBuilt(std::move(*built), address); });
}

void OpenSceneNow(const std::string& address) { OpenBuilt(BuildAndRelease(LoadAssetNow<SceneAsset>(address)), address); }

}  // namespace engine
