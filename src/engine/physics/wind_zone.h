#pragma once

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine {

// A directional wind source: it blows along its node's forward axis. Cloth reads it.
class WindZone final : public Component {
public:
    LUMO_COMPONENT(WindZone)
    float windMain = 1.0f;
    float windTurbulence = 0.0f;
    void Fields(FieldVisitor& v) override {
        v.Field("windMain", windMain);
        v.Field("windTurbulence", windTurbulence);
    }
    glm::vec3 direction() const { return node()->forward(); }
};

}  // namespace engine
