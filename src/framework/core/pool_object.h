#pragma once

#include <cstdint>
#include <functional>

namespace engine {
class Node;
}

namespace framework {

// What a pooled object offers to its pool. The pool gives the id and the recycle callback; the
// object answers the hooks.
class IPoolObject {
public:
    virtual ~IPoolObject() = default;

    virtual std::uint32_t InstanceId() const = 0;
    // Set by the pool once, when the object is made; empty once the pool has forgotten the object.
    virtual const std::function<void()>& RecycleFunction() const = 0;
    virtual void SetRecycleFunction(std::function<void()> recycle) = 0;
    virtual bool IsUsing() const = 0;
    virtual void SetIsUsing(bool isUsing) = 0;

    virtual void OnCreate(std::uint32_t instanceId) = 0;
    virtual void OnPoolObjectInit() = 0;
    virtual void OnPoolObjectReset() = 0;
    virtual void OnBeforeRecycle() = 0;
    virtual void OnAfterRecycle() = 0;
    virtual void OnDispose() = 0;

    // Gives the object back to its pool; does nothing once the pool has forgotten it.
    void RecycleToPool() {
        if (const auto& recycle = RecycleFunction()) recycle();
    }
};

// A pooled scene object: the node it lives on and two more hooks.
class IMonoPoolObject : public IPoolObject {
public:
    virtual engine::Node* OwnerGameObject() const = 0;
    // The same node: in this engine a node carries both the object and its transform.
    virtual engine::Node* OwnerTransform() const = 0;
    // Called on objects made by preloading, before they are stored.
    virtual void OnPreload() = 0;
    // Called before OnDispose when the pool destroys the object.
    virtual void BeforeDispose() = 0;
};

// Ready-made base for plain pooled objects; override the hooks that matter.
class PoolObject : public IPoolObject {
public:
    std::uint32_t InstanceId() const override { return instanceId_; }
    const std::function<void()>& RecycleFunction() const override { return recycleFunction_; }
    void SetRecycleFunction(std::function<void()> recycle) override { recycleFunction_ = std::move(recycle); }
    bool IsUsing() const override { return isUsing_; }
    void SetIsUsing(bool isUsing) override { isUsing_ = isUsing; }

    void OnCreate(std::uint32_t instanceId) override {
        recycleFunction_ = nullptr;
        isUsing_ = false;
        instanceId_ = instanceId;
    }
    void OnPoolObjectInit() override {}
    void OnPoolObjectReset() override {}
    void OnBeforeRecycle() override {}
    void OnAfterRecycle() override {}
    void OnDispose() override { recycleFunction_ = nullptr; }

private:
    std::uint32_t instanceId_ = 0;
    std::function<void()> recycleFunction_;
    bool isUsing_ = false;
};

}  // namespace framework
