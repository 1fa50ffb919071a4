#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/object.h"

namespace engine {

class Component;
class Scene;

// A scene-graph node: name, place in the hierarchy, activation, tag, layer, transform and components.
// Nodes that belong to no scene (templates) keep their data but never run component hooks.
class Node final : public Object {
public:
    // A new node under `parent`, or at the top of the open scene when `parent` is null.
    static Node* Create(std::string name, Node* parent = nullptr);
    // A node outside every scene: the root of a template.
    static std::unique_ptr<Node> CreateDetached(std::string name);
    ~Node() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    // Hierarchy. parent() is null for a scene's top-level nodes and for template roots.
    Node* parent() const;
    Node* root();
    std::size_t childCount() const { return children_.size(); }
    Node* child(std::size_t index) const { return children_[index].get(); }
    // Room for `count` children, for a node that takes children on and off while a run goes on.
    void ReserveChildren(std::size_t count) { children_.reserve(count); }
    void SetParent(Node* parent, bool worldPositionStays = true);
    int siblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    bool IsChildOf(const Node* ancestor) const;
    // Descendant by slash path ("Game_3D/Road"); null when any step is missing.
    Node* Find(std::string_view path) const;
    Scene* scene() const { return scene_; }
    bool isLive() const { return scene_ != nullptr; }

    // Activation.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Transform. Rotations are quaternions; Euler angles are degrees applied z, then x, then y.
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        TransformChanged();
    }
    void SetLocalRotation(const glm::quat& q) {
        localRotation_ = q;
        TransformChanged();
    }
    void SetLocalScale(const glm::vec3& s) {
        localScale_ = s;
        TransformChanged();
    }
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World values are cached and recomputed only after this node or one above it moved.
    glm::mat4 localToWorldMatrix() const { return World().matrix; }
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 position() const { return World().position; }
    glm::quat rotation() const { return World().rotation; }
    glm::vec3 lossyScale() const { return World().scale; }
    // Two equal readings mean the world transform did not change in between.
    std::uint64_t transformVersion() const {
        World();
        return transformVersion_;
    }
    glm::vec3 eulerAngles() const;
    void SetPosition(const glm::vec3& world);
    void SetRotation(const glm::quat& world);
    void SetEulerAngles(const glm::vec3& degrees);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) { SetPosition(p); SetRotation(q); }
    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const;
    void Translate(const glm::vec3& world) { SetPosition(position() + world); }

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        owned->template NoteIdleHooks<T>();
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && isLive()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && isLive()) return;
        GetComponents(out);
        for (auto& ch : children_) ch->GetComponentsInChildren(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    std::size_t componentCount() const { return components_.size(); }
    Component* component(std::size_t index) const { return components_[index].get(); }

    // Deep copy of this node's tree with its components and their serialised fields, placed under
    // `parent` (or at the top of the open scene), then brought to life.
    Node* Instantiate(Node* parent = nullptr) const;
    // Deep copy that stays outside every scene.
    std::unique_ptr<Node> CloneDetached() const;

private:
    friend class Component;
    friend class Engine;
    friend class Scene;
    explicit Node(std::string name);

    Component* Attach(std::unique_ptr<Component> component);
    std::unique_ptr<Node> DetachFromParent();
    void AdoptChild(std::unique_ptr<Node> child, int index);
    void RefreshActivation(bool notify);
    void WakeTree();
    void EnableTree();
    bool isSceneRootFlag() const;
    void SetSceneRecursive(Scene* scene);
    void DestroyComponentNow(Component* component);
    void CopyInto(Node& target) const;

    struct WorldCache {
        glm::mat4 matrix{1.0f};
        glm::mat4 inverse{1.0f};
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    const WorldCache& World() const {
        if (worldDirty_) RebuildWorld();
        return world_;
    }
    void RebuildWorld() const;
    // Marks this node and everything below it for recomputation. A dirty node's descendants are
    // always dirty too (a node is cleaned only after its parent), so the walk stops at one.
    void TransformChanged();

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    Node* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    mutable bool worldDirty_ = true;
    mutable bool inverseDirty_ = true;
    mutable WorldCache world_;
    std::uint64_t transformVersion_ = 0;  // bumped each time a clean world transform goes stale
};

}  // namespace engine

// Node's templates need the full component type; both headers may be included first.
#include "engine/scene/component.h"  // IWYU pragma: export
