#include "engine/ui/image.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

namespace engine::ui {

void Image::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v.Field("sprite", sprite);
    int t = static_cast<int>(type);
    v.Field("type", t);
    if (t < static_cast<int>(ImageType::Simple) || t > static_cast<int>(ImageType::Filled))
        throw std::invalid_argument(fmt::format("Image type {}: must be 0 (simple) to 3 (filled)", t));
    type = static_cast<ImageType>(t);
    float fill = fillAmount_;
    v.Field("fillAmount", fill);
    SetFillAmount(fill);
}

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

}  // namespace engine::ui
