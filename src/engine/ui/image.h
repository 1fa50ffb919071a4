#pragma once

#include <string>

#include "engine/scene/registry.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
// How a Filled image reveals its share. Origins: horizontal 0 left, 1 right; vertical 0 bottom,
// 1 top; radial 0 bottom, 1 right, 2 top, 3 left (the sweep starts pointing there).
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };

// A sprite (by asset address; empty draws a plain rectangle of the colour).
class Image : public Graphic {
public:
    LUMO_COMPONENT(Image)

    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;

    void Fields(FieldVisitor& v) override;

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
