#pragma once

#include <memory>
#include <string>

#include "engine/image/texture.h"

namespace engine {

// A picture a camera draws into instead of the screen: its size, the bits of its depth buffer and
// its anti-aliasing samples. Interface images show it through `texture()`, a render target the
// window renderer fills each frame from the camera; headless runs keep only this description.
class RenderTexture {
public:
    static constexpr int kMaxSide = 8192;

    // Throws std::invalid_argument for a side outside 1 … kMaxSide, a depth other than 0, 16, 24
    // or 32 bits, or anti-aliasing other than 1, 2, 4 or 8 samples.
    RenderTexture(int width, int height, int depth, int antiAliasing = 1, std::string name = "RenderTexture");

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    int antiAliasing() const { return antiAliasing_; }
    const std::string& name() const { return texture_->name(); }
    // The same texture for the whole life of the render texture.
    const std::shared_ptr<Texture>& texture() const { return texture_; }

private:
    int width_;
    int height_;
    int depth_;
    int antiAliasing_;
    std::shared_ptr<Texture> texture_;
};

}  // namespace engine
