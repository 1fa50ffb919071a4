#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/image/texture.h"
#include "engine/scene/registry.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

// A texture shown as it is: a picture in memory (a downloaded cover) or a camera's render target.
// Without a texture it is its plain colour.
//
// Fields: "uvRect" (x, y, width, height of the texture shown, from its top-left; (0, 0, 1, 1) is
// all of it) and "circular" (drawn as the disc inside its rect, the texture turning with the
// node's z rotation and its parents', as a record spins). The texture itself is set in code.
class RawImage : public Graphic {
public:
    LUMO_COMPONENT(RawImage)

    static constexpr int kCircleSegments = 48;

    std::shared_ptr<const Texture> texture;
    glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    bool circular = false;

    void Fields(FieldVisitor& v) override;

    // The z angle in degrees of the node and every parent, added up (what `circular` turns by).
    float turnDegrees() const;
};

}  // namespace engine::ui
