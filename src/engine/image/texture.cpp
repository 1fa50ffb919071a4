#include "engine/image/texture.h"

#include <stdexcept>

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/image/image_error.h"
#include "engine/storage/atomic_file.h"

namespace engine {

Texture::Texture(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
    : name_(std::move(name)), width_(width), height_(height), rgba_(std::move(rgba)) {
    if (width < 0 || height < 0 || rgba_.size() != std::size_t(width) * std::size_t(height) * 4)
        throw std::invalid_argument("texture \"" + name_ + "\": " + std::to_string(rgba_.size()) +
                                    " bytes do not make " + std::to_string(width) + " x " +
                                    std::to_string(height) + " RGBA pixels");
}

std::shared_ptr<Texture> Texture::RenderTarget(std::string name, int width, int height) {
    if (width < 1 || height < 1)
        throw std::invalid_argument("render target \"" + name + "\": " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels is no picture");
    auto t = std::make_shared<Texture>();
    t->name_ = std::move(name);
    t->width_ = width;
    t->height_ = height;
    t->renderTarget_ = true;
    return t;
}

std::shared_ptr<Texture> Texture::Decode(std::span<const std::uint8_t> bytes, std::string name,
                                         std::string_view source) {
    if (bytes.empty()) throw ImageError(std::string(source) + ": no picture bytes");
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!pixels)
        throw ImageError(std::string(source) + ": not a picture (" + stbi_failure_reason() + ")");
    std::vector<std::uint8_t> rgba(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(pixels);
    return std::make_shared<Texture>(std::move(name), w, h, std::move(rgba));
}

void Texture::WritePng(const std::string& path) const {
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
    };
    if (renderTarget_)
        throw std::runtime_error(path + ": \"" + name_ + "\" is a render target; its pixels are where the renderer drew them");
    if (width_ == 0 || height_ == 0 ||
        !stbi_write_png_to_func(append, &png, width_, height_, 4, rgba_.data(), width_ * 4))
        throw std::runtime_error(path + ": could not encode a " + std::to_string(width_) + " x " +
                                 std::to_string(height_) + " PNG");
    WriteFileAtomic(path, png);
}

}  // namespace engine
