/*
 * Runs the engine's own component registration, then adds the framework's two pointer components
 * to the registry that ComponentRegistry::Get() returns.
 */
#include "framework/core/register_components.h"

#include "engine/scene/builtin_components.h"
#include "engine/scene/registry.h"
#include "framework/ui/pointer_handle_event.h"

namespace framework {

void RegisterFrameworkComponents() {
    engine::RegisterEngineComponents();
    [[maybe_unused]] auto& r = engine::ComponentRegistry::Get();
    r.Register<PointerHandleEvent>();
    r.Register<UILoopListPointerListener>();
}

}  // namespace framework
