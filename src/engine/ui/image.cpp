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
    int method = static_cast<int>(fillMethod);
    v.Field("fillMethod", method);
    if (method != 0 && method != 1 && method != 4)
        throw std::invalid_argument(
            fmt::format("Image fillMethod {}: must be 0 (horizontal), 1 (vertical) or 4 (radial)", method));
    fillMethod = static_cast<FillMethod>(method);
    v.Field("fillOrigin", fillOrigin);
    const int origins = fillMethod == FillMethod::Radial360 ? 4 : 2;
    if (fillOrigin < 0 || fillOrigin >= origins)
        throw std::invalid_argument(fmt::format("Image fillOrigin {}: must be 0 to {}", fillOrigin, origins - 1));
    v.Field("fillClockwise", fillClockwise);
    float fill = fillAmount_;
    v.Field("fillAmount", fill);
    SetFillAmount(fill);
}

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

}  // namespace engine::ui
