#include "engine/render/pattern_textures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <vector>
#include <map>
#include <mutex>
#include <string>

namespace engine {

namespace {

constexpr int kSize = 64;

// Coverage of a line of half-width `w` (in texels) at position `centre` for texel `i`.
float Line(int i, float centre, float w) {
    const float d = std::abs(static_cast<float>(i) + 0.5f - centre);
    return std::clamp(w + 0.5f - d, 0.0f, 1.0f);
}

std::shared_ptr<const Texture> Make(std::string name, float (*value)(int x, int y)) {
    std::vector<std::uint8_t> px(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const auto v = static_cast<std::uint8_t>(std::clamp(value(x, y), 0.0f, 1.0f) * 255.0f + 0.5f);
            std::uint8_t* p = &px[(y * kSize + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return std::make_shared<const Texture>(std::move(name), kSize, kSize, std::move(px));
}

float Stripes(int, int y) { return (y / 8) % 2 == 0 ? 1.0f : 0.25f; }
float Lanes(int x, int) {
    float v = 0.12f;
    for (float c : {16.0f, 32.0f, 48.0f}) v = std::max(v, Line(x, c, 0.6f));
    for (float c : {1.0f, 63.0f}) v = std::max(v, Line(x, c, 1.5f));
    return v;
}
float Grid(int x, int y) { return std::max({0.15f, Line(x % 16, 8.0f, 0.8f), Line(y % 16, 8.0f, 0.8f)}); }

// 5 x 7 glyphs, top row first, bit 4 the leftmost column.
constexpr std::uint8_t kDigits[11][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},  // '%'
};

// A sign: the number at the end of the name and a percent sign, bright on a dim panel with a
// bright frame. Rows run up the texture (v = 0 at the bottom), so glyph rows are laid top down.
std::shared_ptr<const Texture> MakePercentSign(std::string name) {
    constexpr int w = 128, h = 64, cell = 4;
    std::vector<int> glyphs;
    std::size_t first = name.size();
    while (first > 0 && std::isdigit(static_cast<unsigned char>(name[first - 1]))) --first;
    for (std::size_t i = first; i < name.size(); ++i) glyphs.push_back(name[i] - '0');
    glyphs.push_back(10);
    const int textW = static_cast<int>(glyphs.size()) * 6 * cell - cell;
    const int x0 = (w - textW) / 2, y0 = (h - 7 * cell) / 2;
    std::vector<std::uint8_t> px(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = 0.12f;
            if (x < 3 || x >= w - 3 || y < 3 || y >= h - 3) v = 1.0f;
            const int gx = x - x0, top = (h - 1 - y) - y0;
            if (gx >= 0 && top >= 0 && top < 7 * cell && gx < textW) {
                const int g = gx / (6 * cell), col = (gx % (6 * cell)) / cell, row = top / cell;
                if (col < 5 && (kDigits[glyphs[static_cast<std::size_t>(g)]][row] >> (4 - col) & 1)) v = 1.0f;
            }
            std::uint8_t* p = &px[(y * w + x) * 4];
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
            p[3] = 255;
        }
    return std::make_shared<const Texture>(std::move(name), w, h, std::move(px));
}

}  // namespace

std::shared_ptr<const Texture> PatternTexture(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Texture>, std::less<>> made;
    std::lock_guard lock(mutex);
    if (auto it = made.find(name); it != made.end()) return it->second;
    std::shared_ptr<const Texture> t;
    const auto has = [&](std::string_view word) {
        std::string lower(name);
        std::string w(word);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        return lower.find(w) != std::string::npos;
    };
    if (has("stripes")) t = Make(std::string(name), Stripes);
    else if (has("lanes")) t = Make(std::string(name), Lanes);
    else if (has("grid")) t = Make(std::string(name), Grid);
    else if (has("percent")) t = MakePercentSign(std::string(name));
    made.emplace(std::string(name), t);
    return t;
}

}  // namespace engine
