#include "run/register_components.h"

#include "engine/scene/registry.h"
#include "framework/core/register_components.h"

namespace lumo {

void RegisterGameComponents() {
    framework::RegisterFrameworkComponents();
    [[maybe_unused]] auto& r = engine::ComponentRegistry::Get();
}

}  // namespace lumo
