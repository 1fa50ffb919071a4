#pragma once

#include <memory>
#include <string>

#include "engine/image/texture.h"
#include "engine/scene/registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/shape.h"

namespace engine::ui {

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
// How a Filled image reveals its share. Origins: horizontal 0 left, 1 right; vertical 0 bottom,
// 1 top; radial 0 bottom, 1 right, 2 top, 3 left (the sweep starts pointing there).
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };

// A sprite (by asset address; empty draws a plain rectangle of the colour), cut to a shape with
// an optional rim and halo. Lengths are canvas units.
class Image : public Graphic {
public:
    LUMO_COMPONENT(Image)

    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;

    ShapeKind shape = ShapeKind::Rectangle;
    float cornerRadius = 0.0f;  // RoundedRect; half the shorter side or more makes a pill
    float outlineWidth = 0.0f;
    glm::vec4 outlineColor{1.0f};
    float glowSize = 0.0f;  // how far the halo reaches beyond the edge
    glm::vec4 glowColor{1.0f, 1.0f, 1.0f, 0.5f};
    // The fill's colour at the bottom edge is `color` times this (white: no gradient).
    glm::vec4 gradientColor{1.0f};
    // A picture made at run time (a downloaded cover), drawn in place of the sprite while set.
    std::shared_ptr<const Texture> texture;

    void Fields(FieldVisitor& v) override;

    // Whether anything of it is drawn: its fill, rim or halo is not fully transparent.
    bool Shows() const;

    // Sizes the element to its sprite's natural size (the picture's pixels, in canvas units), with
    // both anchors at anchorMin so the size is the plain size. False, changing nothing, without a
    // sprite or a RectTransform; also when the sprite is not a picture of the asset catalogue or
    // cannot be read (logged, naming the address).
    bool SetNativeSize();

    // Share of a Filled image that is shown, kept within 0..1.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);

private:
    float fillAmount_ = 1.0f;
};

}  // namespace engine::ui
