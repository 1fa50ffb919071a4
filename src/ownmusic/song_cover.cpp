/*
 * Paints a square cover from a seed and encodes it. DrawCover makes its random choices first, then
 * works out each pixel on its own in coordinates from 0 to 1, adding sky, stars, sun, ground grid,
 * horizon glow, shapes and vignette in that order. Colours stay as doubles that may pass 1 while
 * light is added; they are clamped when written as bytes. CoverJpeg compresses DrawCover's pixels
 * in memory, and CoverSeed turns a song identifier into the seed for both.
 */
#include "ownmusic/song_cover.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "shared/seeded_random.h"

namespace lumo::ownmusic {

namespace {

using Random = SeededRandom;

struct Rgb {
    double r, g, b;
};

constexpr Rgb kCyan{0x01 / 255.0, 1.0, 1.0};
constexpr Rgb kYellow{0xfe / 255.0, 1.0, 0.0};
constexpr Rgb kMagenta{1.0, 0x01 / 255.0, 0xfe / 255.0};
constexpr Rgb kDeepPurple{0x14 / 255.0, 0x03 / 255.0, 0x2b / 255.0};
constexpr Rgb kPurple{0x3d / 255.0, 0x0a / 255.0, 0x63 / 255.0};

// t is not clamped here: 0 gives a, 1 gives b, and callers keep it within that range.
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Adds light: neon glows add up rather than cover each other.
void Glow(Rgb& px, Rgb c, double amount) {
    px.r += c.r * amount;
    px.g += c.g * amount;
    px.b += c.b * amount;
}

// Eased step: 0 up to edge0, 1 from edge1 on, 0.5 halfway. The edges must differ, or the division
// is by zero.
double Smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Position and size are fractions of the picture's side, so a cover keeps its layout at another
// size. The angle matters to triangles alone.
struct Shape {
    double x, y, size, angle;
    int kind;  // 0 ring, 1 triangle outline, 2 dot
    Rgb colour;
};

// Distance from p to the outline of an upright equilateral triangle of circumradius r.
double TriangleOutline(double px, double py, double r) {
    // Takes the nearest of the three edges: p is projected onto each edge's line and t clamped to
    // 0..1, so beyond a corner the distance is to that corner. Since y grows downwards, the first
    // corner at -90 degrees points up. At the centre of a triangle with r = 1 the result is 0.5.
    double best = 1e9;
    for (int k = 0; k < 3; ++k) {
        const double a0 = -M_PI / 2 + k * 2 * M_PI / 3, a1 = a0 + 2 * M_PI / 3;
        const double ax = r * std::cos(a0), ay = r * std::sin(a0), bx = r * std::cos(a1), by = r * std::sin(a1);
        const double dx = bx - ax, dy = by - ay;
        const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(px - (ax + t * dx), py - (ay + t * dy)));
    }
    return best;
}

}  // namespace

std::vector<std::uint8_t> DrawCover(std::uint64_t seed, int size) {
    if (size < 1) throw std::invalid_argument("a cover needs a side of at least one pixel");
    // The order of the draws below is part of the result: adding, dropping or moving one changes
    // the covers that existing seeds give.
    Random rng(seed);
    const std::array<Rgb, 3> neon{kCyan, kYellow, kMagenta};
    const int first = rng.Below(3);
    // Stepping round the array gives three different colours: first = 2 makes the sun fade from
    // cyan to yellow over a magenta grid.
    const Rgb sunTop = neon[(first + 1) % 3], sunBottom = neon[(first + 2) % 3], gridColour = neon[first];
    const double sunX = rng.Range(0.35, 0.65), sunY = rng.Range(0.36, 0.46), sunR = rng.Range(0.17, 0.24);
    const double horizon = 0.62;
    std::vector<Shape> shapes;
    const int count = 5 + rng.Below(5);
    // Elements in braces are evaluated left to right, which fixes the order of the draws; as
    // arguments of an ordinary call their order would be up to the compiler.
    for (int i = 0; i < count; ++i)
        shapes.push_back({rng.Range(0.08, 0.92), rng.Range(0.06, 0.55), rng.Range(0.025, 0.09), rng.Range(0, M_PI),
                          rng.Below(3), neon[rng.Below(3)]});
    std::vector<std::pair<double, double>> stars;
    for (int i = 0; i < 90; ++i) stars.push_back({rng.Unit(), rng.Unit() * horizon});

    // Widened before multiplying, since size * size * 3 can overflow an int.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 3);
    const double px1 = 1.0 / size;
    for (int yi = 0; yi < size; ++yi) {
        // Samples at pixel centres: at size 512 the first is 0.5 / 512, about 0.001.
        const double y = (yi + 0.5) * px1;
        for (int xi = 0; xi < size; ++xi) {
            const double x = (xi + 0.5) * px1;
            // Sky: deep purple at the top warming to purple at the horizon.
            Rgb px = Mix(kDeepPurple, kPurple, std::pow(std::min(y / horizon, 1.0), 1.6));
            // Both gradients give kPurple at the horizon, so sky and ground meet without a seam.
            if (y > horizon) px = Mix(kPurple, kDeepPurple, Smooth(horizon, 1.0, y));

            for (const auto& [sx, sy] : stars) {
                const double d = std::hypot(x - sx, y - sy);
                if (d < 0.004) Glow(px, {1, 1, 1}, 0.5 * (1.0 - d / 0.004));
            }

            // The sun: a vertical neon gradient cut by bands that widen towards the horizon.
            const double d = std::hypot(x - sunX, y - sunY);
            // The sun can reach below the horizon (0.46 + 0.24 = 0.70 against 0.62); this test
            // cuts it off there.
            if (y < horizon) {
                // The rim is blended over one pixel either side of the radius, which smooths its
                // edge at whatever size is drawn.
                const double inside = 1.0 - Smooth(sunR - px1, sunR + px1, d);
                const double v = (y - (sunY - sunR)) / (2 * sunR);
                // v runs from 0 at the sun's top to 1 at its bottom, and bands are cut in the
                // lower half. The threshold rises from -0.2 at v = 0.5 to 0.4 at v = 1, so a
                // growing part of each sine wave falls under it and the gaps widen.
                const double band = v > 0.5 ? std::sin((v - 0.5) * 60.0) : 1.0;
                const double cut = v > 0.5 && band < -0.2 + (v - 0.5) * 1.2 ? 0.0 : 1.0;
                px = Mix(px, Mix(sunTop, sunBottom, std::clamp(v, 0.0, 1.0)), inside * cut);
                Glow(px, Mix(sunTop, sunBottom, 0.5), 0.35 * std::exp(-std::max(0.0, d - sunR) * 18.0));
            }

            // A perspective grid on the ground.
            if (y > horizon) {
                // depth is 0 at the horizon and 1 at the bottom edge. The 0.02 bounds the
                // division: z goes from nearly 50 far away to about 0.98 up close.
                const double depth = (y - horizon) / (1.0 - horizon);
                const double z = 1.0 / (depth + 0.02);
                const double lineZ = std::fabs(std::fmod(z * 0.6, 1.0) - 0.5);
                const double lx = (x - 0.5) * z;
                // Adding 100.5 keeps the argument positive, as fmod keeps the sign of its input
                // and lx * 0.9 can near -22.5. Its half also puts the picture's middle between two
                // lines.
                const double lineX = std::fabs(std::fmod(lx * 0.9 + 100.5, 1.0) - 0.5);
                // Lines get wider in grid units with distance, against the shrinking of the cells;
                // the depth factor below fades them out where they crowd at the horizon.
                const double w = 0.02 + 0.002 * z;
                const double on = std::max(1.0 - Smooth(0.0, w * 3, 0.5 - lineZ), 1.0 - Smooth(0.0, w * 3, 0.5 - lineX));
                Glow(px, gridColour, on * std::min(1.0, depth * 2.5) * 0.9);
            }
            Glow(px, gridColour, 0.5 * std::exp(-std::fabs(y - horizon) * 70.0));

            for (const Shape& s : shapes) {
                const double dx = x - s.x, dy = y - s.y;
                double dist = 0.0;
                if (s.kind == 0) {
                    dist = std::fabs(std::hypot(dx, dy) - s.size);
                } else if (s.kind == 1) {
                    const double c = std::cos(s.angle), sn = std::sin(s.angle);
                    // Turns the point instead of the triangle, so TriangleOutline can keep its
                    // upright one.
                    dist = TriangleOutline(c * dx - sn * dy, sn * dx + c * dy, s.size);
                } else {
                    dist = std::max(0.0, std::hypot(dx, dy) - s.size * 0.25);
                }
                // A solid core up to 0.002 from the outline, gone at 0.006, plus a wide halo that
                // fades exponentially.
                Glow(px, s.colour, (1.0 - Smooth(0.002, 0.006, dist)) + 0.35 * std::exp(-dist * 60.0));
            }

            // A soft vignette keeps the edges dark.
            const double vig = 1.0 - 0.45 * std::pow(std::hypot(x - 0.5, y - 0.5) / 0.7071, 2.0);
            // Rows run from the top, three bytes to a pixel. The clamp below is needed because
            // added glows can exceed 1, which would not fit a byte.
            const std::size_t o = (static_cast<std::size_t>(yi) * size + xi) * 3;
            out[o] = static_cast<std::uint8_t>(std::lround(std::clamp(px.r * vig, 0.0, 1.0) * 255.0));
            out[o + 1] = static_cast<std::uint8_t>(std::lround(std::clamp(px.g * vig, 0.0, 1.0) * 255.0));
            out[o + 2] = static_cast<std::uint8_t>(std::lround(std::clamp(px.b * vig, 0.0, 1.0) * 255.0));
        }
    }
    return out;
}

std::vector<std::uint8_t> CoverJpeg(std::uint64_t seed, int size) {
    const std::vector<std::uint8_t> pixels = DrawCover(seed, size);
    std::vector<std::uint8_t> bytes;
    // The encoder may deliver its output in several pieces, so each is appended. The lambda
    // captures nothing, as it must convert to a C function pointer; the vector comes in through
    // ctx.
    auto sink = [](void* ctx, void* data, int n) {
        auto* b = static_cast<std::vector<std::uint8_t>*>(ctx);
        b->insert(b->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + n);
    };
    if (!stbi_write_jpg_to_func(sink, &bytes, size, size, 3, pixels.data(), 88))
        throw std::runtime_error("cannot encode a cover of " + std::to_string(size) + " pixels");
    return bytes;
}

std::uint64_t CoverSeed(std::string_view songId) {
    // FNV-1a over the identifier: its hex digits already come from the audio's SHA-256.
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Read as unsigned char, so a byte of 0x80 or more is not sign-extended into the upper bits of
    // h. The product wraps modulo 2^64, as the hash expects.
    for (unsigned char c : songId) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace lumo::ownmusic
