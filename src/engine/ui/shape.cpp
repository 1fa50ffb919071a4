#include "engine/ui/shape.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

float RoundedBox(glm::vec2 p, glm::vec2 half, float radius) {
    const float r = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    const glm::vec2 q = glm::abs(p) - half + r;
    return std::min(std::max(q.x, q.y), 0.0f) + glm::length(glm::max(q, glm::vec2(0.0f))) - r;
}

float Ellipse(glm::vec2 p, glm::vec2 half) {
    if (half.x <= 0.0f || half.y <= 0.0f) return 1.0f;
    return (glm::length(p / half) - 1.0f) * std::min(half.x, half.y);
}

// A five-pointed star, one point up, its outer points on a circle of radius r about the origin;
// the inner corners at `inner` of the way in.
float Star5(glm::vec2 p, float r, float inner) {
    const glm::vec2 k1(0.809016994f, -0.587785252f);
    const glm::vec2 k2(-k1.x, k1.y);
    p.x = std::abs(p.x);
    p -= 2.0f * std::max(glm::dot(k1, p), 0.0f) * k1;
    p -= 2.0f * std::max(glm::dot(k2, p), 0.0f) * k2;
    p.x = std::abs(p.x);
    p.y -= r;
    const glm::vec2 ba = inner * glm::vec2(-k1.y, k1.x) - glm::vec2(0.0f, 1.0f);
    const float h = std::clamp(glm::dot(p, ba) / glm::dot(ba, ba), 0.0f, r);
    const float side = p.y * ba.x - p.x * ba.y;
    return glm::length(p - ba * h) * (side < 0.0f ? -1.0f : 1.0f);
}

}  // namespace

float ShapeDistance(ShapeKind kind, glm::vec2 p, glm::vec2 half, float radius) {
    switch (kind) {
        case ShapeKind::Rectangle:
            return RoundedBox(p, half, 0.0f);
        case ShapeKind::RoundedRect:
            return RoundedBox(p, half, radius);
        case ShapeKind::Ellipse:
            return Ellipse(p, half);
        case ShapeKind::Star: {
            // The star spans 0.951 r to each side and 0.905 r up and down once its middle is
            // lifted by 0.095 r: as large as fits the rect, centred in it.
            const float r = std::min(half.x / 0.951f, half.y / 0.905f);
            return Star5(p + glm::vec2(0.0f, 0.0955f * r), r, 0.5f);
        }
    }
    return 1.0f;
}

glm::vec4 ShapeColor(const QuadShape& s, glm::vec2 p, glm::vec4 fill, float pixel) {
    const float aa = std::max(pixel, 1e-4f);
    const float d = ShapeDistance(s.kind, p, s.halfSize, s.radius);
    const float cover = std::clamp(0.5f - d / aa, 0.0f, 1.0f);
    const float inner = s.outline > 0.0f ? std::clamp(0.5f - (d + s.outline) / aa, 0.0f, 1.0f) : cover;
    const float t = s.halfSize.y > 0.0f ? std::clamp((p.y + s.halfSize.y) / (2.0f * s.halfSize.y), 0.0f, 1.0f) : 1.0f;
    const glm::vec4 body = fill * glm::mix(s.bottomTint, glm::vec4(1.0f), t);
    float halo = 0.0f;
    if (s.glow > 0.0f) {
        const float x = 1.0f - std::clamp(d / s.glow, 0.0f, 1.0f);
        halo = s.glowColor.a * x * x * (1.0f - cover);
    }
    const float fa = body.a * inner;
    const float oa = s.outlineColor.a * (cover - inner);
    const float a = fa + oa + halo;
    if (a <= 0.0f) return glm::vec4(0.0f);
    const glm::vec3 rgb = glm::vec3(body) * fa + glm::vec3(s.outlineColor) * oa + glm::vec3(s.glowColor) * halo;
    return glm::vec4(rgb / a, std::min(a, 1.0f));
}

}  // namespace engine::ui
