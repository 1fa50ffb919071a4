/*
 * Fills the component registry with the engine's component types first, then the framework's own.
 * A new framework component type needs a line here to be registered along with them.
 */
#include "framework/ui/register_components.h"

#include "engine/builtin/builtin_components.h"
#include "engine/scene/registry.h"
#include "framework/core/mono_pool_object.h"
#include "framework/core/translate.h"
#include "framework/ui/button_scale.h"
#include "framework/ui/pointer_handle_event.h"
#include "framework/ui/ui_canvas.h"
#include "framework/ui/ui_loading_tips.h"
#include "framework/ui/ui_manager.h"

namespace framework {

void RegisterFrameworkComponents() {
    engine::RegisterEngineComponents();
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<MonoPoolObject>();
    r.Register<PointerHandleEvent>();
    // It adds no behaviour to PointerHandleEvent but is a separate component type, so it has an
    // entry of its own.
    r.Register<UILoopListPointerListener>();
    r.Register<Translate>();
    r.Register<ButtonScale>();
    r.Register<UICanvas>();
    r.Register<UILoadingTips>();
    r.Register<UIManager>();
}

}  // namespace framework
