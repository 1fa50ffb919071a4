#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.h"

namespace engine {

// A tree of nodes that is open as a whole; the engine holds the open scene and a persistent one
// for nodes that survive scene loads.
class Scene {
public:
    Scene(std::string name, std::string address);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    const std::string& address() const { return address_; }
    std::size_t rootCount() const { return root_->childCount(); }
    Node* rootNode(std::size_t index) const { return root_->child(index); }
    // First top-level node path match ("Game_3D/Road"); inactive nodes count too.
    Node* Find(std::string_view path) const;
    // Moves a detached tree into this scene as a top-level node and brings it to life.
    Node* Adopt(std::unique_ptr<Node> tree, Node* parent = nullptr);
    // Moves several detached trees in as top-level nodes, then wakes them all, so that every
    // Awake can find every tree (a scene load).
    void AdoptAll(std::vector<std::unique_ptr<Node>> trees);
    // Destroys every node at once, with their hooks.
    void Clear();

private:
    friend class Node;
    friend class Engine;
    std::string name_;
    std::string address_;
    std::unique_ptr<Node> root_;
};

}  // namespace engine
