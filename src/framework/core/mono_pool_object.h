#pragma once

#include <cstdint>
#include <functional>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "framework/core/pool_object.h"

namespace framework {

// Ready-made pooled scene object: shown when handed out, hidden while free, destroyed with its
// node when the pool releases it. Game code gives an object back by finding this component on it.
class MonoPoolObject : public engine::Component, public IMonoPoolObject {
public:
    LUMO_COMPONENT(MonoPoolObject)

    std::uint32_t InstanceId() const override { return instanceId_; }
    const std::function<void()>& RecycleFunction() const override { return recycleFunction_; }
    void SetRecycleFunction(std::function<void()> recycle) override { recycleFunction_ = std::move(recycle); }
    bool IsUsing() const override { return isUsing_; }
    void SetIsUsing(bool isUsing) override { isUsing_ = isUsing; }
    engine::Node* OwnerGameObject() const override { return node(); }
    engine::Node* OwnerTransform() const override { return node(); }

    void OnCreate(std::uint32_t instanceId) override;
    void OnPoolObjectInit() override {}
    void OnPoolObjectReset() override;
    void OnBeforeRecycle() override;
    void OnAfterRecycle() override {}
    void OnPreload() override;
    void BeforeDispose() override {}
    void OnDispose() override;

private:
    std::uint32_t instanceId_ = 0;
    std::function<void()> recycleFunction_;
    bool isUsing_ = false;
};

}  // namespace framework
