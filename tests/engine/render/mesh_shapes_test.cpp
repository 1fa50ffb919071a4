/*
 * Checks generated meshes by their geometry, not against fixed vertex lists: bounds, normals and
 * faces that look outwards. Make() fills a Shape, MeshFilter::MakeMesh turns it into a mesh, and
 * the tests walk its triangles three indices at a time. Convex solids are measured against one
 * inside point and the torus against its core circle; the last test covers shapes that must be
 * refused.
 */
#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/render/mesh_filter.h"

namespace {

using Shape = engine::MeshFilter::Shape;

// tubeRadius is not a parameter and keeps its default; the torus test sets it itself.
Shape Make(std::string name, float width, float height, float depth, float radius, int sides, int rings,
           float topRadius = 0.0f) {
    Shape s;
    s.shape = std::move(name);
    s.width = width;
    s.height = height;
    s.depth = depth;
    s.radius = radius;
    s.sides = sides;
    s.rings = rings;
    s.topRadius = topRadius;
    return s;
}

struct SolidCase {
    Shape shape;
    glm::vec3 min, max;  // expected bounds
    glm::vec3 inside;    // a point inside; every face must look away from the axis through it
};

// Closed convex solids: their faces must all face outwards (the renderer culls back faces), their
// normals must agree with the faces, and their bounds must be the sizes asked for.
TEST(MeshShapes, ClosedSolidsHaveTheirSizeAndFaceOutwards) {
    const float r = 0.5f;
    // The capsule's height of 3 includes its caps, giving y = +-1.5. Cones stand on y = 0 instead
    // of being centred, so their inside point is at y = 0.5.
    const std::vector<SolidCase> cases = {
        {Make("Box", 2, 1, 0.5f, 1, 16, 6), {-1, -0.5f, -0.25f}, {1, 0.5f, 0.25f}, {0, 0, 0}},
        {Make("Sphere", 1, 1, 1, r, 8, 6), {-r, -r, -r}, {r, r, r}, {0, 0, 0}},
        {Make("Capsule", 1, 3, 1, r, 6, 4), {-r, -1.5f, -r}, {r, 1.5f, r}, {0, 0, 0}},
        {Make("Cone", 1, 2, 1, r, 6, 6), {-r, 0, -r}, {r, 2, r}, {0, 0.5f, 0}},
        {Make("Cone", 1, 1, 1, r, 6, 6, 0.25f), {-r, 0, -r}, {r, 1, r}, {0, 0.5f, 0}},
    };
    for (const SolidCase& c : cases) {
        SCOPED_TRACE(c.shape.shape + " sides " + std::to_string(c.shape.sides));
        auto mesh = engine::MeshFilter::MakeMesh(c.shape);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->Problem(), "");
        ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const glm::vec3& v : mesh->vertices) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        // Round shapes touch their radius on the x axis only; z may fall short between sides.
        EXPECT_NEAR(lo.x, c.min.x, 1e-4f);
        EXPECT_NEAR(hi.x, c.max.x, 1e-4f);
        EXPECT_NEAR(lo.y, c.min.y, 1e-4f);
        EXPECT_NEAR(hi.y, c.max.y, 1e-4f);
        // With 6 sides and r = 0.5 the corners furthest out in z are at 0.5 * sin(60 degrees) =
        // 0.433, so z is bounded and not matched.
        EXPECT_GE(lo.z, c.min.z - 1e-4f);
        EXPECT_LE(hi.z, c.max.z + 1e-4f);
        ASSERT_GT(mesh->triangleCount(), 0u);
        std::size_t faces = 0;
        for (std::size_t t = 0; t < mesh->triangles.size(); t += 3) {
            const auto ia = mesh->triangles[t], ib = mesh->triangles[t + 1], ic = mesh->triangles[t + 2];
            const glm::vec3 a = mesh->vertices[ia], b = mesh->vertices[ib], cc = mesh->vertices[ic];
            // Points to the side from which a, b, c run counter-clockwise; its length is twice the
            // triangle's area.
            const glm::vec3 n = glm::cross(b - a, cc - a);
            if (glm::length(n) < 1e-6f) continue;  // the zero-area slivers at a pole
            ++faces;
            const glm::vec3 centroid = (a + b + cc) / 3.0f;
            // In a convex solid a face looks outwards exactly when its normal points away from an
            // inside point, so the sign of the dot product settles it.
            ASSERT_GT(glm::dot(n, centroid - c.inside), 0.0f) << "triangle " << t / 3 << " faces inwards";
            for (auto i : {ia, ib, ic}) {
                ASSERT_NEAR(glm::length(mesh->normals[i]), 1.0f, 1e-4f);
                // Smooth normals differ from the face normal, so lying on the same side is all
                // that is asked.
                ASSERT_GT(glm::dot(mesh->normals[i], n), 0.0f) << "normal of vertex " << i << " disagrees with its face";
            }
        }
        EXPECT_GE(faces, 6u);
    }
}

// A ring is not convex: each face must look away from the circle through the middle of its tube,
// and every vertex must lie on the tube's surface.
TEST(MeshShapes, TorusFacesLookAwayFromItsCoreCircle) {
    for (const auto& [radius, tube, sides, rings] : {std::tuple{1.0f, 0.25f, 24, 8}, std::tuple{2.0f, 1.5f, 5, 3}}) {
        Shape s = Make("Torus", 1, 1, 1, radius, sides, rings);
        s.tubeRadius = tube;
        SCOPED_TRACE("radius " + std::to_string(radius) + " tube " + std::to_string(tube));
        auto mesh = engine::MeshFilter::MakeMesh(s);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->Problem(), "");
        ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
        // Nearest point on the core circle, which lies in the plane y = 0. A point on the y axis
        // has no direction to normalise, so it gets a fixed one. For radius 1, (1.25, 0, 0) maps
        // to (1, 0, 0), 0.25 away as the tube radius asks.
        const auto core = [radius](const glm::vec3& p) {
            const glm::vec2 flat(p.x, p.z);
            const glm::vec2 onCircle = glm::length(flat) > 1e-6f ? glm::normalize(flat) * radius : glm::vec2(radius, 0);
            return glm::vec3(onCircle.x, 0.0f, onCircle.y);
        };
        for (const glm::vec3& v : mesh->vertices) ASSERT_NEAR(glm::length(v - core(v)), tube, 1e-4f);
        // sides * rings quads of two triangles: 24 * 8 gives 384. No triangle is skipped below: a
        // torus has no poles, so one without area fails.
        ASSERT_EQ(mesh->triangleCount(), static_cast<std::size_t>(2 * sides * rings));
        for (std::size_t t = 0; t < mesh->triangles.size(); t += 3) {
            const auto ia = mesh->triangles[t], ib = mesh->triangles[t + 1], ic = mesh->triangles[t + 2];
            const glm::vec3 a = mesh->vertices[ia], b = mesh->vertices[ib], cc = mesh->vertices[ic];
            const glm::vec3 n = glm::cross(b - a, cc - a);
            const glm::vec3 centroid = (a + b + cc) / 3.0f;
            ASSERT_GT(glm::dot(n, centroid - core(centroid)), 0.0f) << "triangle " << t / 3 << " faces inwards";
            for (auto i : {ia, ib, ic}) ASSERT_GT(glm::dot(mesh->normals[i], n), 0.0f) << "normal of vertex " << i;
        }
    }
}

TEST(MeshShapes, UnusableShapesAreRefusedNamingTheProblem) {
    // The text is a fragment the message must contain. The capsule is 0.8 high but needs 2 * 0.5
    // for its caps; an unknown name is answered with known shapes.
    const std::vector<std::pair<Shape, std::string>> cases = {
        {Make("Box", 1, 0, 1, 1, 8, 6), "box height"},
        {Make("Sphere", 1, 1, 1, 0.5f, 2, 6), "sphere sides"},
        {Make("Sphere", 1, 1, 1, 0.5f, 8, 1), "sphere rings"},
        {Make("Capsule", 1, 0.8f, 1, 0.5f, 8, 4), "twice its radius"},
        {Make("Cone", 1, 1, 1, 0.5f, 8, 6, -0.1f), "top radius"},
        {Make("Torus", 1, 1, 1, 0.5f, 8, 2), "torus rings"},
        {Make("Torus", 1, 1, 1, 0.2f, 8, 6), "less than its radius"},
        {Make("Pyramid", 1, 1, 1, 0.5f, 8, 6), "Cone, Torus"},
    };
    for (const auto& [shape, message] : cases) {
        try {
            engine::MeshFilter::MakeMesh(shape);
            ADD_FAILURE() << shape.shape << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // A default Shape gives no mesh, and no exception either.
    EXPECT_EQ(engine::MeshFilter::MakeMesh(Shape{}), nullptr);
}

}  // namespace
