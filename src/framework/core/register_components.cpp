#include "framework/core/register_components.h"

#include "engine/scene/builtin_components.h"
#include "engine/scene/registry.h"
#include "framework/core/mono_pool_object.h"

namespace framework {

void RegisterFrameworkComponents() {
    engine::RegisterEngineComponents();
    [[maybe_unused]] auto& r = engine::ComponentRegistry::Get();
    r.Register<MonoPoolObject>();
}

}  // namespace framework
