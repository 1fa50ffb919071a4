/*
 * Loads and checks an image's settings, decides whether it has anything to draw, and sizes it from
 * its sprite. Enum settings pass through plain integers and are cast back only once their value is
 * checked. Sizing works through the RectTransform on the same node and changes it only after the
 * picture has been read.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/assets/asset.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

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
    // The values have a gap: 2 and 3 name no method, so a plain range test would let them through.
    if (method != 0 && method != 1 && method != 4)
        throw std::invalid_argument(
            fmt::format("Image fillMethod {}: must be 0 (horizontal), 1 (vertical) or 4 (radial)", method));
    fillMethod = static_cast<FillMethod>(method);
    v.Field("fillOrigin", fillOrigin);
    // The method has to be settled before this: origin 3 is good for a radial fill, which has
    // four, but refused for a horizontal or vertical one, which has two.
    const int origins = fillMethod == FillMethod::Radial360 ? 4 : 2;
    if (fillOrigin < 0 || fillOrigin >= origins)
        throw std::invalid_argument(fmt::format("Image fillOrigin {}: must be 0 to {}", fillOrigin, origins - 1));
    v.Field("fillClockwise", fillClockwise);
    float fill = fillAmount_;
    v.Field("fillAmount", fill);
    SetFillAmount(fill);
    int kind = static_cast<int>(shape);
    v.Field("shape", kind);
    if (kind < static_cast<int>(ShapeKind::Rectangle) || kind > static_cast<int>(ShapeKind::Star))
        throw std::invalid_argument(fmt::format(
            "Image shape {}: must be 0 (rectangle), 1 (rounded rectangle), 2 (ellipse) or 3 (star)", kind));
    shape = static_cast<ShapeKind>(kind);
    auto length = [&v](const char* name, float& value) {
        v.Field(name, value);
        // Written as a negated comparison so that NaN fails too; infinity passes it and is caught
        // by the second test.
        if (!(value >= 0.0f) || !std::isfinite(value))
            throw std::invalid_argument(fmt::format("Image {} {}: must be 0 or more", name, value));
    };
    length("cornerRadius", cornerRadius);
    length("outlineWidth", outlineWidth);
    v.Field("outlineColor", outlineColor);
    length("glowSize", glowSize);
    v.Field("glowColor", glowColor);
    v.Field("gradientColor", gradientColor);
}

// A group alpha of zero hides fill, rim and halo alike, so it is tested first. With a clear
// colour, an ellipse with an opaque outline 2 wide still shows, while a rectangle with the same
// outline does not.
bool Image::Shows() const {
    if (CanvasGroup::AlphaFor(node()) <= 0.0f) return false;
    if (color.a > 0.0f) return true;
    // A clear fill can still have a rim or a halo to show.
    return shape != ShapeKind::Rectangle &&
           ((outlineWidth > 0.0f && outlineColor.a > 0.0f) || (glowSize > 0.0f && glowColor.a > 0.0f));
}

bool Image::SetNativeSize() {
    if (sprite.empty()) return false;
    auto* rect = GetComponent<RectTransform>();
    if (!rect) return false;
    glm::vec2 size;
    try {
        const CatalogEntry* entry = AssetCatalog::Instance().Find(sprite);
        if (!entry || entry->kind != AssetKind::Sprite) {
            spdlog::warn("image \"{}\": sprite \"{}\" is no picture of the asset catalogue; size kept",
                         node()->name(), sprite);
            return false;
        }
        auto asset = LoadAssetNow<SpriteAsset>(sprite);
        size = glm::vec2(static_cast<float>(asset->texture()->width()), static_cast<float>(asset->texture()->height()));
        Release(asset);
    } catch (const AssetError& e) {
        spdlog::error("image \"{}\": natural size of sprite \"{}\" unknown: {}", node()->name(), sprite, e.what());
        return false;
    }
    // With equal anchors the parent's span adds nothing, so sizeDelta is the size itself: a 256 by
    // 128 picture gives a 256 by 128 rect whatever the parent's size.
    rect->anchorMax = rect->anchorMin;
    rect->sizeDelta = size;
    return true;
}

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

}  // namespace engine::ui
