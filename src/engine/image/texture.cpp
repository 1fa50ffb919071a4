/*
 * Builds in-memory RGBA pictures from raw pixels or encoded bytes, scales them down and writes
 * them out as PNG. Decoding and shrinking share one size rule and one averaging loop, and both end
 * in the constructor that checks the byte count, so such a texture starts with exactly four bytes
 * per pixel. Render targets come in another way, with a size but an empty pixel buffer, which is
 * why shrinking and writing test for them before reading pixels.
 */
#include "engine/image/texture.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/image/image_error.h"
#include "engine/storage/atomic_file.h"

namespace engine {

Texture::Texture(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
    : name_(std::move(name)), width_(width), height_(height), rgba_(std::move(rgba)) {
    // The sign tests come first because a cast to std::size_t would turn a negative side into a
    // huge number. A 2 x 3 picture needs 24 bytes; a zero side passes with an empty vector.
    if (width < 0 || height < 0 || rgba_.size() != std::size_t(width) * std::size_t(height) * 4)
        throw std::invalid_argument("texture \"" + name_ + "\": " + std::to_string(rgba_.size()) +
                                    " bytes do not make " + std::to_string(width) + " x " +
                                    std::to_string(height) + " RGBA pixels");
}

std::shared_ptr<Texture> Texture::RenderTarget(std::string name, int width, int height) {
    if (width < 1 || height < 1)
        throw std::invalid_argument("render target \"" + name + "\": " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels is no picture");
    // Starts from the default constructor, since the checking one refuses a size that comes
    // without bytes.
    auto t = std::make_shared<Texture>();
    t->name_ = std::move(name);
    t->width_ = width;
    t->height_ = height;
    t->renderTarget_ = true;
    return t;
}

namespace {

// The size a picture of `width` x `height` is shrunk to so that its longer side is `maxSide`.
std::pair<int, int> ShrunkSize(int width, int height, int maxSide) {
    const int longer = std::max(width, height);
    // The products are 64-bit because width * maxSide can overflow an int. 4000 x 1000 with
    // maxSide 1024 gives 1024 x 256; 4000 x 2 with maxSide 1000 would round down to a height of 0,
    // so each side is held at 1 or more.
    return {std::max(1, static_cast<int>(static_cast<std::int64_t>(width) * maxSide / longer)),
            std::max(1, static_cast<int>(static_cast<std::int64_t>(height) * maxSide / longer))};
}

bool NeedsShrinking(int width, int height, int maxSide) { return maxSide >= 1 && std::max(width, height) > maxSide; }

// Each pixel of the w x h result the mean of the source pixels it covers.
std::vector<std::uint8_t> ShrinkRgba(const std::uint8_t* rgba, int width, int height, int w, int h) {
    std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * height / h);
        // Output row y covers source rows y0 up to but not including y1: 5 rows shrunk to 2 give
        // rows 0-1 and 2-4. The max keeps at least one row in the band, so n below is not zero.
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * height / h));
        for (int x = 0; x < w; ++x) {
            const int x0 = static_cast<int>(static_cast<std::int64_t>(x) * width / w);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * width / w));
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += rgba[(std::size_t(sy) * width + sx) * 4 + c];
            const std::uint32_t n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
            // Adding n / 2 rounds to nearest instead of down: a sum of 10 over 4 pixels gives 3,
            // not 2.
            for (int c = 0; c < 4; ++c) out[(std::size_t(y) * w + x) * 4 + c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<Texture> Texture::Shrunk(int maxSide) {
    // shared_from_this needs the texture to be owned by a shared_ptr already.
    if (!NeedsShrinking(width_, height_, maxSide) || renderTarget_) return shared_from_this();
    const auto [w, h] = ShrunkSize(width_, height_, maxSide);
    return std::make_shared<Texture>(name_, w, h, ShrinkRgba(rgba_.data(), width_, height_, w, h));
}

std::shared_ptr<Texture> Texture::Decode(std::span<const std::uint8_t> bytes, std::string name,
                                         std::string_view source, int maxSide) {
    if (bytes.empty()) throw ImageError(std::string(source) + ": no picture bytes");
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb_image deliver RGBA whatever the picture holds, which the size
    // arithmetic below relies on.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!pixels)
        throw ImageError(std::string(source) + ": not a picture (" + stbi_failure_reason() + ")");
    // Frees the decoder's buffer on each way out, also when an allocation below throws.
    std::unique_ptr<stbi_uc, void (*)(void*)> held(pixels, stbi_image_free);
    // Shrunk straight from the decoder's pixels: a full-size copy would double what a large
    // cover costs while it is decoded.
    if (NeedsShrinking(w, h, maxSide)) {
        const auto [sw, sh] = ShrunkSize(w, h, maxSide);
        return std::make_shared<Texture>(std::move(name), sw, sh, ShrinkRgba(pixels, w, h, sw, sh));
    }
    std::vector<std::uint8_t> rgba(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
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
    // Reached only once the whole PNG is in memory, so a failed encode leaves the path untouched.
    WriteFileAtomic(path, png);
}

}  // namespace engine
