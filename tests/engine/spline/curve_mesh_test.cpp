/*
 * Checks mesh building in two stages: the flat shapes from MeshFactory, then SplineMesh bending
 * such a shape along a curve. The fixture puts the curve and the bent mesh on one node, with a
 * ten-row strip as source. Its tests change a setting, read mesh() and compare vertices with
 * places worked out from the curve's own samples, so they hold no stored coordinates. Moving the
 * curve or the node takes a Step() before the mesh is read again.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/math.h"
#include "engine/builtin/builtin_components.h"
#include "engine/spline/mesh.h"
#include "engine/spline/spline_mesh.h"
#include "test_support.h"

namespace {

using engine::Mesh;
using engine::SplineComputer;
using engine::SplineMesh;
using engine::SplinePoint;
namespace MeshFactory = engine::MeshFactory;

// Measures straight-line distance, so tol bounds the whole offset and not each axis.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tol, const std::string& what) {
    EXPECT_LT(glm::distance(a, b), tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                        << ", " << b.y << ", " << b.z << ")";
}

// Every triangle's front (cross(b - a, c - a)) agrees with its vertices' normals.
void ExpectFrontsFollowNormals(const Mesh& m, const std::string& what) {
    // Asserted first, because the loop uses the triangle entries as indices without checking them.
    ASSERT_EQ(m.Problem(), "") << what;
    for (std::size_t t = 0; t < m.triangles.size(); t += 3) {
        glm::vec3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]], c = m.vertices[m.triangles[t + 2]];
        glm::vec3 face = glm::cross(b - a, c - a);
        // The normal is that of the triangle's first corner. A collapsed triangle has a zero cross
        // product and fails as well.
        ASSERT_GT(glm::dot(face, m.normals[m.triangles[t]]), 0.0f) << what << " triangle " << t / 3;
    }
}

TEST(MeshFactory, MeshesAreConsistentAndFaceTheirNormals) {
    struct Case {
        const char* name;
        Mesh mesh;
        std::size_t vertices;
    };
    // Counts are rings times vertices per ring. The strip with 5 rows and 2 columns has 6 rings of
    // 3, so 18; a tube with 8 sides and 2 rows has 3 rings of 9, one more than its sides, so 27.
    std::vector<Case> cases = {{"strip", MeshFactory::Strip(4, 10, 5, 2), 6 * 3},
                               {"tube", MeshFactory::Tube(3, 10, 8, 2), 3 * 9},
                               {"inward tube", MeshFactory::Tube(3, 10, 8, 2, true), 3 * 9},
                               {"quad", MeshFactory::Quad(2, 3), 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.mesh.vertices.size(), c.vertices) << c.name;
        ExpectFrontsFollowNormals(c.mesh, c.name);
    }
    // The inward tube's normals point at the axis.
    const Mesh inward = MeshFactory::Tube(3, 10, 8, 2, true);
    // The tube's axis is z, so with z set to 0 the vertex position is the outward direction, and a
    // negative dot product means the normal looks inward.
    EXPECT_LT(glm::dot(inward.normals[1], glm::vec3(inward.vertices[1].x, inward.vertices[1].y, 0)), 0.0f);
    // Refused shapes: a strip without width, and a tube with two sides, which would enclose
    // nothing.
    EXPECT_THROW(MeshFactory::Strip(0, 10), std::invalid_argument);
    EXPECT_THROW(MeshFactory::Tube(1, 1, 2), std::invalid_argument);
}

class CurveMeshTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterEngineComponents();
        node = engine::Node::Create("Piece");
        curve = node->AddComponent<SplineComputer>();
        const float k = 55.23f;  // a quarter circle of radius 100
        SplinePoint a, b;
        a.position = {0, 0, 0};
        a.tangent = {0, 0, -k};
        a.tangent2 = {0, 0, k};
        b.position = {100, 0, 100};
        b.tangent = {100 - k, 0, 100};
        b.tangent2 = {100 + k, 0, 100};
        // The curve arrives heading +x and this normal has no x part, so it is already
        // perpendicular there. Since up changes along the way, a mesh that kept a fixed up would
        // miss the expected places.
        b.normal = glm::normalize(glm::vec3(0, 1, -0.5f));  // a bank towards the end
        std::vector<SplinePoint> pts = {a, b};
        curve->SetPoints(pts);
        curve->SetSampleRate(20);
        bent = node->AddComponent<SplineMesh>();
        // One column makes two vertices per ring, at x = -2 and x = +2. The index arithmetic in
        // the tests, ring * 2 + side, depends on that.
        bent->SetSourceMesh(std::make_shared<Mesh>(MeshFactory::Strip(4, 10, kRows, 1)));
    }

    // Where a strip vertex (x across, ring r of kRows) must land for a clip range and offset.
    glm::vec3 Expected(float x, int ring, double from, double to, glm::vec2 offset = {0, 0}) const {
        // The product is taken in double before the division, so no fraction is lost: ring 5 of a
        // 0.25..0.5 clip gives 0.25 + 0.25 * 5 / 10 = 0.375.
        auto s = curve->Evaluate(from + (to - from) * ring / kRows);
        return s.position + s.right() * (x + offset.x) + s.up * offset.y;
    }

    static constexpr int kRows = 10;
    engine::Node* node = nullptr;
    SplineComputer* curve = nullptr;
    SplineMesh* bent = nullptr;
};

TEST_F(CurveMeshTest, StripLiesOnTheCurvePlusItsOffset) {
    bent->SetOffset({1.5f, 2.0f});
    bent->SetClipRange(0, 1);
    const Mesh& m = bent->mesh();
    ASSERT_EQ(m.vertices.size(), 2u * (kRows + 1));
    for (int ring = 0; ring <= kRows; ++ring)
        for (int side = 0; side < 2; ++side) {
            std::size_t i = static_cast<std::size_t>(ring * 2 + side);
            ExpectNear(m.vertices[i], Expected(side ? 2.0f : -2.0f, ring, 0, 1, {1.5f, 2.0f}), 1e-3f,
                       "ring " + std::to_string(ring));
            // The offset moves vertices but must not tilt normals, so the plain up of the curve is
            // expected.
            ExpectNear(m.normals[i], curve->Evaluate(ring / double(kRows)).up, 1e-4f, "normal");
        }
    ExpectFrontsFollowNormals(m, "bent strip");
}

TEST_F(CurveMeshTest, ClipRangeAndCopiesSpreadTheSource) {
    struct Case {
        double from, to;
        int copies;
    };
    // Two copies over 0..0.6 take 0.3 each, the second starting at 0.3. The 0.7..0.7 case is an
    // empty range: it is accepted, keeps its full vertex count and puts all rings at one spot.
    for (const Case& c : {Case{0.25, 0.5, 1}, Case{0.4, 1.0, 1}, Case{0.0, 0.6, 2}, Case{0.7, 0.7, 1}}) {
        bent->SetCount(c.copies);
        bent->SetClipRange(c.from, c.to);
        const Mesh& m = bent->mesh();
        ASSERT_EQ(m.vertices.size(), 2u * (kRows + 1) * c.copies);
        const std::size_t perCopy = 2 * (kRows + 1);
        const double step = (c.to - c.from) / c.copies;
        for (int copy = 0; copy < c.copies; ++copy) {
            double from = c.from + step * copy;
            std::string what = "clip " + std::to_string(c.from) + ".." + std::to_string(c.to) + " copy " +
                               std::to_string(copy);
            ExpectNear(m.vertices[perCopy * copy], Expected(-2, 0, from, from + step), 1e-3f, what + " start");
            // Copies lie one after another, 22 vertices each, without sharing any where they meet.
            // Index 11 is the right vertex of ring 5, and the last of each 22 is the right vertex
            // of ring 10.
            ExpectNear(m.vertices[perCopy * copy + 2 * 5 + 1], Expected(2, 5, from, from + step), 1e-3f, what + " middle");
            ExpectNear(m.vertices[perCopy * (copy + 1) - 1], Expected(2, kRows, from, from + step), 1e-3f, what + " end");
        }
        EXPECT_EQ(m.triangles.size(), MeshFactory::Strip(4, 10, kRows, 1).triangles.size() * c.copies);
    }
    // A range may be empty but not reversed.
    EXPECT_THROW(bent->SetClipRange(0.6, 0.3), std::invalid_argument);
}

TEST_F(CurveMeshTest, CrossRotationTurnsTheStripOnItsSide) {
    // A quarter turn about the direction of travel takes x to up and up to minus right. So the
    // vertex at x = +2 lands 2 along up, and the normal becomes -right().
    bent->SetCrossRotation({0, 0, 90});
    bent->SetClipRange(0, 1);
    const Mesh& m = bent->mesh();
    for (int ring : {0, 4, kRows}) {
        auto s = curve->Evaluate(ring / double(kRows));
        // Across the strip now runs along the curve's up; the strip's face looks sideways.
        ExpectNear(m.vertices[ring * 2 + 1], s.position + s.up * 2.0f, 1e-3f, "ring " + std::to_string(ring));
        ExpectNear(m.vertices[ring * 2], s.position - s.up * 2.0f, 1e-3f, "ring " + std::to_string(ring));
        ExpectNear(m.normals[ring * 2], -s.right(), 1e-4f, "normal");
    }
    ExpectFrontsFollowNormals(m, "turned strip");
}

TEST_F(CurveMeshTest, SourceRotationIsAppliedFirst) {
    // A quad standing on the xy plane, laid flat and facing up by a quarter turn about x.
    bent->SetSourceMesh(std::make_shared<Mesh>(MeshFactory::Quad(4, 10)));
    // Has to happen before the mesh is spread along the curve: as made, the quad has no extent in
    // z, and only the turn makes its height of 10 the length that fills 0.2..0.8.
    bent->SetSourceRotation({90, 0, 0});
    bent->SetClipRange(0.2, 0.8);
    const Mesh& m = bent->mesh();
    ASSERT_EQ(m.vertices.size(), 4u);
    auto start = curve->Evaluate(0.2), end = curve->Evaluate(0.8);
    // Quad corners (-x,-y), (x,-y), (-x,y), (x,y): y = +5 turned onto z = +5, the end.
    ExpectNear(m.vertices[2], end.position - end.right() * 2.0f, 1e-3f, "corner 2");
    ExpectNear(m.vertices[1], start.position + start.right() * 2.0f, 1e-3f, "corner 1");
    ExpectNear(m.normals[0], start.up, 1e-4f, "normal");
    ExpectFrontsFollowNormals(m, "laid quad");
}

TEST_F(CurveMeshTest, FollowsTheCurveAndTheNode) {
    bent->SetClipRange(0, 1);
    auto version = bent->meshVersion();
    Step();
    EXPECT_EQ(bent->meshVersion(), version) << "nothing changed, nothing rebuilt";

    std::vector<SplinePoint> pts = curve->spline().points();
    for (auto& p : pts) {
        // Handles are positions, not offsets, so all three must move together for the curve to
        // keep its shape.
        p.position.y += 10;
        p.tangent.y += 10;
        p.tangent2.y += 10;
    }
    curve->SetPoints(pts);
    node->SetPosition({5, 0, 0});
    Step();
    EXPECT_GT(bent->meshVersion(), version);
    // The curve is in world space; the mesh sits in the node's space.
    ExpectNear(node->TransformPoint(bent->mesh().vertices[0]), Expected(-2, 0, 0, 1), 1e-3f, "start");
    EXPECT_NEAR(curve->Evaluate(0).position.y, 10.0f, 1e-5f);
}

TEST_F(CurveMeshTest, TemplatesCarryCurveAndMesh) {
    bent->SetOffset({0, 1});
    bent->SetClipRange(0.1, 0.9);
    engine::Node* copy = node->Instantiate();
    auto* copyCurve = copy->GetComponent<SplineComputer>();
    auto* copyMesh = copy->GetComponent<SplineMesh>();
    ASSERT_TRUE(copyCurve && copyMesh);
    EXPECT_EQ(copyCurve->spline().points(), curve->spline().points());
    EXPECT_EQ(copyCurve->spline().sampleRate(), 20);
    EXPECT_EQ(copyMesh->settings(), bent->settings());
    ASSERT_TRUE(copyMesh->sourceMesh());
    // Compares contents, so it holds whether the copy shares the source mesh or owns another.
    EXPECT_EQ(*copyMesh->sourceMesh(), *bent->sourceMesh());
    // Built outright, so the comparison does not depend on a step having run. Equal curve,
    // settings and source must then give exactly equal vertices.
    copyMesh->Rebuild();
    EXPECT_EQ(copyMesh->mesh(), bent->mesh());
}

}  // namespace
