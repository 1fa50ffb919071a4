/*
 * Checks size, depth bits and sample count before any target is made, so a constructed render
 * texture always holds accepted values.
 */
#include "engine/render/render_texture.h"

#include <stdexcept>

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depth, int antiAliasing, std::string name)
    : width_(width), height_(height), depth_(depth), antiAliasing_(antiAliasing) {
    const std::string what = "render texture \"" + name + "\": ";
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        throw std::invalid_argument(what + std::to_string(width) + " x " + std::to_string(height) +
                                    " pixels; each side must be 1 to " + std::to_string(kMaxSide));
    if (depth != 0 && depth != 16 && depth != 24 && depth != 32)
        throw std::invalid_argument(what + "a depth buffer of " + std::to_string(depth) + " bits; use 0, 16, 24 or 32");
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        throw std::invalid_argument(what + std::to_string(antiAliasing) + " anti-aliasing samples; use 1, 2, 4 or 8");
    // Comes after every check, so a rejected argument creates no target. `name` can be moved from
    // here because `what` was built from it earlier.
    texture_ = Texture::RenderTarget(std::move(name), width, height);
}

}  // namespace engine
