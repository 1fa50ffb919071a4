/*
 * Keeps a scene's trees as children of one hidden root node. A detached tree is attached, tied to
 * the scene and given its activation state before it is woken and then enabled. Clearing takes the
 * trees out from last to first.
 */
#include "engine/scene/scene.h"

#include "engine/scene/engine.h"

namespace engine {

Scene::Scene(std::string name, std::string address)
    : name_(std::move(name)), address_(std::move(address)), root_(Node::CreateDetached("(scene root)")) {
    root_->scene_ = this;
}

Scene::~Scene() { Clear(); }

Node* Scene::Find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (std::size_t i = 0; i < root_->childCount(); ++i) {
        Node* top = root_->child(i);
        if (top->name() != first) continue;
        if (slash == std::string_view::npos) return top;
        // Siblings may share a name, so a failed descent moves on: for "A/B", a second "A" is
        // tried when the first has no "B".
        if (Node* found = top->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

Node* Scene::Adopt(std::unique_ptr<Node> tree, Node* parent) {
    Node* raw = tree.get();
    Node* container = parent ? parent : root_.get();
    container->AdoptChild(std::move(tree), -1);
    raw->SetSceneRecursive(this);
    raw->RefreshActivation(false);
    raw->WakeTree();
    raw->EnableTree();
    return raw;
}

void Scene::AdoptAll(std::vector<std::unique_ptr<Node>> trees) {
    std::vector<Weak<Node>> adopted;
    adopted.reserve(trees.size());
    for (auto& tree : trees) {
        Node* raw = tree.get();
        root_->AdoptChild(std::move(tree), -1);
        raw->SetSceneRecursive(this);
        raw->RefreshActivation(false);
        adopted.emplace_back(raw);
    }
    // An Awake may destroy another tree at once; the weak handles skip it.
    for (auto& n : adopted)
        if (n) n->WakeTree();
    // Enabling waits for its own pass, so each surviving tree is woken before the first is
    // enabled.
    for (auto& n : adopted)
        if (n) n->EnableTree();
}

void Scene::Clear() {
    Engine* e = Engine::HasInstance() ? &Engine::Instance() : nullptr;
    while (root_->childCount() > 0) {
        Node* last = root_->child(root_->childCount() - 1);
        // Without an engine, dropping the returned pointer deletes the tree.
        if (e)
            e->DestroyNodeNow(last);
        else
            last->DetachFromParent();
    }
}

}  // namespace engine
