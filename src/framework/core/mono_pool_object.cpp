/*
 * Carries out the pool's hooks by switching the owning node active or inactive, and by destroying
 * it on disposal.
 */
#include "framework/core/mono_pool_object.h"

#include "engine/scene/engine.h"

namespace framework {

// Drops any earlier callback, so the pool links its own afterwards.
void MonoPoolObject::OnCreate(std::uint32_t instanceId) {
    recycleFunction_ = nullptr;
    isUsing_ = false;
    instanceId_ = instanceId;
}

void MonoPoolObject::OnPoolObjectReset() { node()->SetActive(true); }

void MonoPoolObject::OnBeforeRecycle() { node()->SetActive(false); }

void MonoPoolObject::OnPreload() { node()->SetActive(false); }

void MonoPoolObject::OnDispose() {
    recycleFunction_ = nullptr;
    engine::Destroy(node());
}

}  // namespace framework
