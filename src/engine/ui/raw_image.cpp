/*
 * Lists the fields and adds up z rotations from the node to its topmost parent; the sum is not
 * wrapped, so two nested turns of 170 give 340.
 */
#include "engine/ui/raw_image.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/fields.h"
#include "engine/scene/node.h"

namespace engine::ui {

void RawImage::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v.Field("uvRect", uvRect);
    v.Field("circular", circular);
}

float RawImage::turnDegrees() const {
    float degrees = 0.0f;
    for (const Node* n = node(); n; n = n->parent()) degrees += glm::degrees(glm::roll(n->localRotation()));
    return degrees;
}

}  // namespace engine::ui
