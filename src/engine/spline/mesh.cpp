#include "engine/spline/mesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/math/math.h"

namespace engine {

void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uvs.clear();
    triangles.clear();
}

std::string Mesh::Problem() const {
    if (!normals.empty() && normals.size() != vertices.size())
        return std::to_string(normals.size()) + " normals for " + std::to_string(vertices.size()) + " vertices";
    if (!uvs.empty() && uvs.size() != vertices.size())
        return std::to_string(uvs.size()) + " uvs for " + std::to_string(vertices.size()) + " vertices";
    if (triangles.size() % 3 != 0)
        return std::to_string(triangles.size()) + " triangle indices, not a multiple of 3";
    for (std::size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] >= vertices.size())
            return "triangle index " + std::to_string(i) + " is " + std::to_string(triangles[i]) + ", past the " +
                   std::to_string(vertices.size()) + " vertices";
    return {};
}

void Mesh::Validate(std::string_view what) const {
    if (auto problem = Problem(); !problem.empty())
        throw std::invalid_argument(std::string(what) + ": " + problem);
}

namespace {

void CheckPositive(const char* what, float v) {
    if (!(v > 0.0f) || !std::isfinite(v))
        throw std::invalid_argument(std::string("MeshFactory: ") + what + " must be a positive number");
}
void CheckCount(const char* what, int v, int least) {
    if (v < least)
        throw std::invalid_argument(std::string("MeshFactory: ") + what + " must be " + std::to_string(least) +
                                    " or more, got " + std::to_string(v));
}

// Triangles of a grid of (rows + 1) x (columns + 1) vertices stored row by row; `flip` turns them.
void GridTriangles(Mesh& m, int rows, int columns, bool flip) {
    auto index = [columns](int r, int c) { return static_cast<std::uint32_t>(r * (columns + 1) + c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            std::uint32_t a = index(r, c), b = index(r + 1, c), d = index(r, c + 1), e = index(r + 1, c + 1);
            if (!flip)
                m.triangles.insert(m.triangles.end(), {a, b, d, d, b, e});
            else
                m.triangles.insert(m.triangles.end(), {a, d, b, d, e, b});
        }
}

}  // namespace

namespace MeshFactory {

Mesh Strip(float width, float depth, int lengthSegments, int widthSegments) {
    CheckPositive("strip width", width);
    CheckPositive("strip depth", depth);
    CheckCount("strip length segments", lengthSegments, 1);
    CheckCount("strip width segments", widthSegments, 1);
    Mesh m;
    for (int r = 0; r <= lengthSegments; ++r)
        for (int c = 0; c <= widthSegments; ++c) {
            float u = static_cast<float>(c) / widthSegments, v = static_cast<float>(r) / lengthSegments;
            m.vertices.push_back({(u - 0.5f) * width, 0.0f, v * depth});
            m.normals.push_back({0.0f, 1.0f, 0.0f});
            m.uvs.push_back({u, v});
        }
    // Rows run along +z and columns along +x: (r,c) -> (r+1,c) -> (r,c+1) winds to face +y.
    GridTriangles(m, lengthSegments, widthSegments, false);
    return m;
}

Mesh Tube(float radius, float depth, int sides, int lengthSegments, bool facingInward) {
    CheckPositive("tube radius", radius);
    CheckPositive("tube depth", depth);
    CheckCount("tube sides", sides, 3);
    CheckCount("tube length segments", lengthSegments, 1);
    Mesh m;
    for (int r = 0; r <= lengthSegments; ++r)
        for (int c = 0; c <= sides; ++c) {
            // Round from +x towards -y, so the grid's winding faces outwards.
            float a = -2.0f * math::kPi * static_cast<float>(c) / sides;
            glm::vec3 out(std::cos(a), std::sin(a), 0.0f);
            float v = static_cast<float>(r) / lengthSegments;
            m.vertices.push_back(out * radius + glm::vec3(0.0f, 0.0f, v * depth));
            m.normals.push_back(facingInward ? -out : out);
            m.uvs.push_back({static_cast<float>(c) / sides, v});
        }
    GridTriangles(m, lengthSegments, sides, facingInward);
    return m;
}

Mesh Quad(float width, float height) {
    CheckPositive("quad width", width);
    CheckPositive("quad height", height);
    Mesh m;
    float x = width * 0.5f, y = height * 0.5f;
    m.vertices = {{-x, -y, 0.0f}, {x, -y, 0.0f}, {-x, y, 0.0f}, {x, y, 0.0f}};
    m.normals.assign(4, glm::vec3(0.0f, 0.0f, -1.0f));
    m.uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    m.triangles = {0, 2, 1, 2, 3, 1};
    return m;
}

}  // namespace MeshFactory

}  // namespace engine

namespace engine::MeshFactory {

namespace {

// Rows of rings around the y axis, one ring per (height, radius, normal-y slope) entry; each row
// holds sides + 1 vertices so the seam can carry its own uv. Angles run from +x towards +z.
struct Ring {
    float y;
    float radius;
    glm::vec3 normalAt0;  // the normal at angle 0; rotated around y for the others
    float v;
};

void AddRings(Mesh& m, const std::vector<Ring>& rings, int sides) {
    for (const Ring& ring : rings)
        for (int c = 0; c <= sides; ++c) {
            const float a = 2.0f * math::kPi * static_cast<float>(c) / sides;
            const float ca = std::cos(a), sa = std::sin(a);
            m.vertices.push_back({ring.radius * ca, ring.y, ring.radius * sa});
            const glm::vec3 n0 = ring.normalAt0;
            m.normals.push_back(glm::normalize(glm::vec3(n0.x * ca, n0.y, n0.x * sa)));
            m.uvs.push_back({static_cast<float>(c) / sides, ring.v});
        }
}

// A flat disc closing a ring at height y, facing up or down.
void AddCap(Mesh& m, float y, float radius, int sides, bool up) {
    const auto centre = static_cast<std::uint32_t>(m.vertices.size());
    const glm::vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
    m.vertices.push_back({0.0f, y, 0.0f});
    m.normals.push_back(n);
    m.uvs.push_back({0.5f, 0.5f});
    for (int c = 0; c < sides; ++c) {
        const float a = 2.0f * math::kPi * static_cast<float>(c) / sides;
        m.vertices.push_back({radius * std::cos(a), y, radius * std::sin(a)});
        m.normals.push_back(n);
        m.uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int c = 0; c < sides; ++c) {
        const std::uint32_t p = centre + 1 + static_cast<std::uint32_t>(c);
        const std::uint32_t q = centre + 1 + static_cast<std::uint32_t>((c + 1) % sides);
        // Angles run from +x towards +z, which winds a disc facing -y.
        if (up)
            m.triangles.insert(m.triangles.end(), {centre, q, p});
        else
            m.triangles.insert(m.triangles.end(), {centre, p, q});
    }
}

// Rings of a sphere's cap from its pole (t = 0) to its equator (t = 1), centred at `centreY`.
void CapRings(std::vector<Ring>& out, float radius, float centreY, int bands, bool top, float v0, float v1) {
    for (int k = 0; k <= bands; ++k) {
        const float t = static_cast<float>(k) / bands;
        // Angle from the cap's own pole: rows always run downwards, pole to equator on top.
        const float theta = (top ? t : 1.0f - t) * 0.5f * math::kPi;
        const float s = std::sin(theta), c = std::cos(theta);
        const float ny = top ? c : -c;
        out.push_back({centreY + radius * ny, radius * s, glm::vec3(s, ny, 0.0f), v0 + (v1 - v0) * t});
    }
}

}  // namespace

Mesh Box(float width, float height, float depth) {
    CheckPositive("box width", width);
    CheckPositive("box height", height);
    CheckPositive("box depth", depth);
    const glm::vec3 half(width * 0.5f, height * 0.5f, depth * 0.5f);
    // Each face by its normal and one edge direction; the other edge is cross(u, n).
    const glm::vec3 faces[6][2] = {
        {{0, 0, -1}, {1, 0, 0}},  {{0, 0, 1}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}},
        {{-1, 0, 0}, {0, 0, -1}}, {{0, 1, 0}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}},
    };
    Mesh m;
    for (const auto& face : faces) {
        const glm::vec3 n = face[0], u = face[1], v = glm::cross(u, n);
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (const glm::vec2& k : corners) {
            m.vertices.push_back((n + u * k.x + v * k.y) * half);
            m.normals.push_back(n);
            m.uvs.push_back((k + 1.0f) * 0.5f);
        }
        m.triangles.insert(m.triangles.end(), {base, base + 2, base + 1, base + 2, base + 3, base + 1});
    }
    return m;
}

Mesh Sphere(float radius, int sides, int rings) {
    CheckPositive("sphere radius", radius);
    CheckCount("sphere sides", sides, 3);
    CheckCount("sphere rings", rings, 2);
    std::vector<Ring> list;
    for (int k = 0; k <= rings; ++k) {
        const float theta = math::kPi * static_cast<float>(k) / rings;
        const float s = std::sin(theta), c = std::cos(theta);
        list.push_back({radius * c, radius * s, glm::vec3(s, c, 0.0f), 1.0f - static_cast<float>(k) / rings});
    }
    Mesh m;
    AddRings(m, list, sides);
    // Rows run down from the top pole: the grid faces inwards unless flipped.
    GridTriangles(m, rings, sides, true);
    return m;
}

Mesh Capsule(float radius, float height, int sides, int rings) {
    CheckPositive("capsule radius", radius);
    CheckPositive("capsule height", height);
    CheckCount("capsule sides", sides, 3);
    CheckCount("capsule rings", rings, 2);
    if (height < 2.0f * radius)
        throw std::invalid_argument("MeshFactory: capsule height must be at least twice its radius");
    const int bands = std::max(1, rings / 2);
    const float mid = height * 0.5f - radius;
    std::vector<Ring> list;
    CapRings(list, radius, mid, bands, true, 1.0f, 0.55f);
    CapRings(list, radius, -mid, bands, false, 0.45f, 0.0f);
    Mesh m;
    AddRings(m, list, sides);
    GridTriangles(m, static_cast<int>(list.size()) - 1, sides, true);
    return m;
}

Mesh Cone(float radius, float height, int sides, float topRadius) {
    CheckPositive("cone radius", radius);
    CheckPositive("cone height", height);
    CheckCount("cone sides", sides, 3);
    if (!(topRadius >= 0.0f) || !std::isfinite(topRadius))
        throw std::invalid_argument("MeshFactory: cone top radius must be 0 or more");
    // The side's normal leans up by the slope of the radius.
    const glm::vec3 n0 = glm::normalize(glm::vec3(height, radius - topRadius, 0.0f));
    Mesh m;
    AddRings(m, {{0.0f, radius, n0, 0.0f}, {height, topRadius, n0, 1.0f}}, sides);
    // Rows run up: the grid faces outwards as it is.
    GridTriangles(m, 1, sides, false);
    AddCap(m, 0.0f, radius, sides, false);
    if (topRadius > 0.0f) AddCap(m, height, topRadius, sides, true);
    return m;
}

Mesh Torus(float radius, float tubeRadius, int sides, int rings) {
    CheckPositive("torus radius", radius);
    CheckPositive("torus tube radius", tubeRadius);
    CheckCount("torus sides", sides, 3);
    CheckCount("torus rings", rings, 3);
    if (tubeRadius >= radius)
        throw std::invalid_argument("MeshFactory: torus tube radius must be less than its radius");
    // Around the tube from the inner equator, under the ring, out and over it back to the start:
    // rows run up on the outside, so the grid faces outwards as it is.
    std::vector<Ring> list;
    for (int k = 0; k <= rings; ++k) {
        const float t = static_cast<float>(k) / rings;
        const float phi = -math::kPi + 2.0f * math::kPi * t;
        const float c = std::cos(phi), s = std::sin(phi);
        list.push_back({tubeRadius * s, radius + tubeRadius * c, glm::vec3(c, s, 0.0f), t});
    }
    Mesh m;
    AddRings(m, list, sides);
    GridTriangles(m, rings, sides, false);
    return m;
}

}  // namespace engine::MeshFactory
