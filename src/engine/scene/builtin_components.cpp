/*
 * Adds the wind zone and both spline components to the shared ComponentRegistry; this must happen
 * before they are looked up there.
 */
#include "engine/scene/builtin_components.h"

#include "engine/physics/wind_zone.h"
#include "engine/scene/registry.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_mesh.h"

namespace engine {

void RegisterEngineComponents() {
    auto& r = ComponentRegistry::Get();
    r.Register<WindZone>();
    r.Register<SplineComputer>();
    r.Register<SplineMesh>();
}

}  // namespace engine
