#include "engine/spline/mesh.h"

#include <cmath>
#include <stdexcept>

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
