#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/async/task.h"
#include "engine/scene/node.h"

namespace engine {

// A scene's top-level trees, built outside every scene.
struct BuiltScene {
    std::string name;
    std::vector<std::unique_ptr<Node>> roots;
};
// Builds the nodes of a scene file ({"name": "Game", "nodes": [node, ...]}; the name defaults to
// the asset's). Errors name the file and the node.
BuiltScene BuildScene(const SceneAsset& scene);

// Loads the scene at `address` and makes it the open scene: the old scene's nodes are destroyed
// (nodes marked DontDestroyOnLoad live on), then all new top-level trees are put in place before
// any component wakes, so every Awake can find the whole scene. The swap happens at the async
// point of the frame after the call; a bad scene fails the task and leaves the open scene alone.
Task<void> LoadSceneAsync(std::string address);

// The same with the file read and built now (errors throw here); the swap still waits for the
// next async point, because the caller is usually a component of the scene being replaced.
void LoadScene(const std::string& address);

// Reads, builds and opens the scene now, waking its components before this returns: for the
// first scene of a game, opened before the engine runs its first frame. Errors throw here.
void OpenSceneNow(const std::string& address);

}  // namespace engine
