/*
 * Builds the view and projection matrices and keeps main_, the camera the screen is drawn through.
 * isMain is read on enabling, not later.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/node.h"

namespace engine {

glm::mat4 Camera::Projection(float aspect) const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

glm::mat4 Camera::View() const { return node()->worldToLocalMatrix(); }

Camera* Camera::main() { return main_; }

void Camera::OnEnable() {
    if (isMain) main_ = this;
}

void Camera::OnDisable() {
    // A camera that has already been replaced must not clear its successor.
    if (main_ == this) main_ = nullptr;
}

void Camera::Fields(FieldVisitor& v) {
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClip", nearClip);
    v.Field("farClip", farClip);
    v.Field("background", background);
    v.Field("main", isMain);
}

}  // namespace engine
