#include "engine/scene/builtin_components.h"

#include "engine/scene/registry.h"

namespace engine {

void RegisterEngineComponents() {
    [[maybe_unused]] auto& r = ComponentRegistry::Get();
}

}  // namespace engine
