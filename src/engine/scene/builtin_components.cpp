#include "engine/scene/builtin_components.h"

#include "engine/physics/wind_zone.h"
#include "engine/scene/registry.h"

namespace engine {

void RegisterEngineComponents() {
    auto& r = ComponentRegistry::Get();
    r.Register<WindZone>();
}

}  // namespace engine
