#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/scene/fields.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"

namespace engine {

class Collider;
class FieldVisitor;

// Behaviour attached to a node. Hooks follow the node's activeInHierarchy and the component's own
// enabled flag: Awake once when first live and active, OnEnable/OnDisable on every change, Start
// before the first update, OnDestroy once for a component that woke.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    Node* node() const { return node_; }
    const std::string& name() const { return node_->name(); }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enabled_ && node_ && node_->isLive() && node_->activeInHierarchy(); }

    // The registered type name used in scene and template files; empty for unregistered types.
    virtual std::string_view TypeName() const { return {}; }
    // Serialised fields: visit each with visitor.Field("Name", member).
    virtual void Fields(FieldVisitor&) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    // Trigger reports from the physics pass.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}

    template <class T>
    T* GetComponent() const { return node_->GetComponent<T>(); }

    // The per-step hooks a type leaves as they are here (empty), which the engine then never
    // calls: bits of kIdleFixedUpdate, kIdleUpdate and kIdleLateUpdate. Known only where the
    // concrete type is (Node::AddComponent<T>, the registry's factories); otherwise none.
    static constexpr std::uint8_t kIdleFixedUpdate = 1, kIdleUpdate = 2, kIdleLateUpdate = 4;
    template <class T>
    static constexpr std::uint8_t IdleHooksOf();
    template <class T>
    void NoteIdleHooks() { idleHooks_ = IdleHooksOf<T>(); }

private:
    friend class Node;
    friend class Engine;
    void Wake();
    void Enable();
    void Disable();
    void Kill();

    Node* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;      // OnEnable ran and OnDisable has not
    bool started_ = false;
    bool startQueued_ = false;  // waiting in the engine's start list
    bool dead_ = false;      // OnDestroy ran
    int slot_ = -1;          // index in the engine's list of running components
    std::uint8_t idleHooks_ = 0;
};

template <class T>
constexpr std::uint8_t Component::IdleHooksOf() {
    // A hook a class of the hierarchy declares again names that class in its member pointer; one
    // it cannot name from here is declared again (not public), so it counts as used.
    std::uint8_t idle = 0;
    if constexpr (requires { &T::FixedUpdate; })
        if constexpr (std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) idle |= kIdleFixedUpdate;
    if constexpr (requires { &T::Update; })
        if constexpr (std::is_same_v<decltype(&T::Update), void (Component::*)()>) idle |= kIdleUpdate;
    if constexpr (requires { &T::LateUpdate; })
        if constexpr (std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) idle |= kIdleLateUpdate;
    return idle;
}

}  // namespace engine
