#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A picture in memory: 8-bit RGBA rows, top row first. The window renderer uploads it when it is
// first drawn (and again after `version` changes); headless runs only keep the pixels.
//
// A render target (a camera's RenderTexture) holds no pixels here: its picture lives where the
// renderer draws it, and interface images that show the texture are given that picture.
class Texture : public std::enable_shared_from_this<Texture> {
public:
    Texture() = default;
    Texture(std::string name, int width, int height, std::vector<std::uint8_t> rgba);
    // A texture of that size whose pixels the renderer draws (none are kept in memory). Throws
    // std::invalid_argument for a side below 1.
    static std::shared_ptr<Texture> RenderTarget(std::string name, int width, int height);

    // PNG or JPEG bytes (anything stb_image reads), shrunk as Shrunk(maxSide) does when maxSide
    // is given. Throws ImageError naming `source` and the decoder's reason for bytes that are not
    // a picture.
    static std::shared_ptr<Texture> Decode(std::span<const std::uint8_t> bytes, std::string name,
                                           std::string_view source, int maxSide = 0);
    // The picture scaled down so that its longer side is `maxSide` (each pixel the mean of the
    // source pixels it covers); itself when it is no larger, or for a maxSide below 1.
    std::shared_ptr<Texture> Shrunk(int maxSide);
    // Writes a PNG; throws std::runtime_error naming the path on failure. Written atomically.
    void WritePng(const std::string& path) const;

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    std::vector<std::uint8_t>& mutableRgba() {
        ++version_;
        return rgba_;
    }
    // Bumped by every mutable access, so a renderer knows to upload again.
    std::uint64_t version() const { return version_; }
    bool renderTarget() const { return renderTarget_; }

private:
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgba_;
    std::uint64_t version_ = 0;
    bool renderTarget_ = false;
};

}  // namespace engine
