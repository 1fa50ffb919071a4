/*
 * Draws small greyscale pattern textures on demand and caches them by name. PatternTexture picks a
 * pattern function by a case-insensitive word search in the name, and Make evaluates that function
 * for every texel.
 */
#include "engine/render/pattern_textures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace engine {

namespace {

constexpr int kSize = 64;

// Coverage of a line of half-width `w` (in texels) at position `centre` for texel `i`.
float Line(int i, float centre, float w) {
    // Measured from the texel's centre, so a line at 16 with half-width 0.6 covers texels 15 and
    // 16 by 0.6 each and no others.
    const float d = std::abs(static_cast<float>(i) + 0.5f - centre);
    return std::clamp(w + 0.5f - d, 0.0f, 1.0f);
}

std::shared_ptr<const Texture> Make(std::string name, float (*value)(int x, int y)) {
    std::vector<std::uint8_t> px(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Adding 0.5 rounds to the nearest level: 0.25 becomes 64, where plain truncation
            // would give 63.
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
// A period of 16 divides the 64 texels evenly, giving four lines each way and a pattern that
// repeats without a seam.
float Grid(int x, int y) { return std::max({0.15f, Line(x % 16, 8.0f, 0.8f), Line(y % 16, 8.0f, 0.8f)}); }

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
    // A name that matches no pattern is stored as null as well, so its words are searched only
    // once.
    made.emplace(std::string(name), t);
    return t;
}

}  // namespace engine
