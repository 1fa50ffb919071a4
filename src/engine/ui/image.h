#pragma once

#include <string>

#include "engine/scene/registry.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };

// A sprite (by asset address; empty draws a plain rectangle of the colour).
class Image : public Graphic {
public:
    LUMO_COMPONENT(Image)

    std::string sprite;
    ImageType type = ImageType::Simple;

    void Fields(FieldVisitor& v) override;

    // Share of a Filled image that is shown, kept within 0..1.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);

private:
    float fillAmount_ = 1.0f;
};

}  // namespace engine::ui
