#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine {

class RenderTexture;

// A view into the scene from its node: perspective with a vertical field of view in degrees. The
// window renderer draws the screen through `Camera::main()`, and every other active camera with a
// target texture into that texture (at the texture's aspect), before the screen; headless runs
// keep the data only.
//
// Fields: "fieldOfView", "nearClip", "farClip", "background" (RGBA, the clear colour behind the sky).
class Camera final : public Component {
public:
    LUMO_COMPONENT(Camera)

    float fieldOfView = 60.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    glm::vec4 background{0.0f, 0.0f, 0.0f, 1.0f};
    // Where the camera draws instead of the screen; none draws to the screen (when main).
    std::shared_ptr<RenderTexture> targetTexture;

    // The projection for a viewport of `aspect` (width / height), left-handed, depth -1 ... 1.
    glm::mat4 Projection(float aspect) const;
    // World to camera.
    glm::mat4 View() const;

    // The camera the game looks through: the one marked with "main" (the last enabled to set it),
    // else null.
    static Camera* main();
    bool isMain = false;

    void OnEnable() override;
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;

private:
    static inline Camera* main_ = nullptr;
};

}  // namespace engine
