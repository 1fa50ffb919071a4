/*
 * Checks how renderers in a scene become sorted draw lists. Collect takes scenes and a view matrix
 * and fills an opaque list, a transparent list and the sky's material, replacing what an earlier
 * call left. The fixture's Piece builds one renderer whose material carries the node's name, and
 * Names turns a list back into those names so a whole order can be compared at once. The first two
 * tests need no engine: they check the transparency rule and the shared box mesh directly.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_queue.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "test_support.h"

namespace {

using engine::Material;
using engine::Node;
using engine::RenderQueue;

TEST(RenderQueueMaterial, TransparencyComesFromAlphaOrTheColoursAlpha) {
    struct Case {
        const char* name;
        float alpha;      // < 0: no "_Alpha"
        float colorAlpha; // < 0: no "_Color"
        bool transparent;
    };
    const Case cases[] = {
        {"no properties", -1, -1, false}, {"opaque colour", -1, 1, false}, {"faded colour", -1, 0.5f, true},
        {"alpha below one", 0.6f, 1, true}, {"alpha one", 1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Material m("m");
        // Negative table values leave the property unset, so a material lacking it is tested apart
        // from one that has it at 1.
        if (c.alpha >= 0) m.SetFloat("_Alpha", c.alpha);
        if (c.colorAlpha >= 0) m.SetColor("_Color", glm::vec4(1, 1, 1, c.colorAlpha));
        EXPECT_EQ(RenderQueue::IsTransparent(m), c.transparent);
    }
}

TEST(RenderQueueBox, EveryTriangleFacesOutwardsWithLeftHandedWinding) {
    const auto& box = *RenderQueue::Box();
    ASSERT_TRUE(box.Problem().empty()) << box.Problem();
    ASSERT_EQ(box.triangleCount(), 12u);
    for (std::size_t t = 0; t < box.triangles.size(); t += 3) {
        const glm::vec3 a = box.vertices[box.triangles[t]], b = box.vertices[box.triangles[t + 1]],
                        c = box.vertices[box.triangles[t + 2]];
        const glm::vec3 centre = (a + b + c) / 3.0f;
        // The centroid serves as the outward direction, which holds for a box around the origin. A
        // positive dot product means the cross product of the edges, taken in index order, points
        // away from the middle; swapping two indices would flip its sign.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), centre), 0.0f) << "triangle " << t / 3;
        EXPECT_FLOAT_EQ(glm::length(box.normals[box.triangles[t]]), 1.0f);
    }
}

class RenderQueueTest : public lumo::test::EngineTest {
protected:
    // A quad renderer at `z` (the camera at the origin looks along +z).
    Node* Piece(const std::string& name, float z, float alpha = 1.0f, bool withMesh = true) {
        Node* n = Node::Create(name);
        n->SetLocalPosition({0, 0, z});
        if (withMesh) n->AddComponent<engine::MeshFilter>()->SetShape({.shape = "Quad"});
        auto* r = n->AddComponent<engine::MeshRenderer>();
        // Names reads this back, so the material has to carry the node's name.
        r->material().SetName(name);
        r->material().SetColor("_Color", glm::vec4(1, 1, 1, alpha));
        return n;
    }
    std::vector<std::string> Names(const std::vector<engine::DrawItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.material->name());
        return out;
    }
};

TEST_F(RenderQueueTest, OpaqueFrontToBackThenTransparentBackToFrontAndNothingBehindTheCamera) {
    Piece("far", 50);
    Piece("near", 5);
    Piece("mid", 20);
    Piece("glassNear", 8, 0.5f);
    Piece("glassFar", 40, 0.5f);
    Piece("behind", -10);
    Piece("hidden", 10)->SetActive(false);
    Piece("off", 12)->GetComponent<engine::MeshRenderer>()->SetEnabled(false);
    Piece("model", 30, 1.0f, false);  // no mesh source of its own: the stand-in box
    RenderQueue q;
    // With an identity view, z is the distance ahead. The opaque pieces sort as 5, 20, 30, 50 and
    // the transparent ones as 40, 8, while the piece at -10 is dropped.
    q.Collect({&eng().scene()}, glm::mat4(1.0f));
    EXPECT_EQ(Names(q.opaque()), (std::vector<std::string>{"near", "mid", "model", "far"}));
    EXPECT_EQ(Names(q.transparent()), (std::vector<std::string>{"glassFar", "glassNear"}));
    EXPECT_EQ(q.opaque()[2].mesh, RenderQueue::Box().get());
}

TEST_F(RenderQueueTest, APieceReachingPastTheCameraIsKeptAndMovesWithItsNode) {
    Node* n = Piece("long", -5);
    // The node sits 5 behind the camera, but a strip 20 deep reaches past it, so culling by the
    // node's position alone would lose a visible piece. With the view shifted by -30 the node is
    // at -35, and even 20 further on is only -15.
    n->GetComponent<engine::MeshFilter>()->SetShape({.shape = "Strip", .width = 4, .depth = 20});
    RenderQueue q;
    q.Collect({&eng().scene()}, glm::mat4(1.0f));
    ASSERT_EQ(q.opaque().size(), 1u);
    EXPECT_EQ(q.opaque()[0].model, n->localToWorldMatrix());
    // Seen from further back along +z it is wholly behind.
    q.Collect({&eng().scene()}, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -30)));
    EXPECT_TRUE(q.opaque().empty());
}

TEST_F(RenderQueueTest, SkinnedPiecesRideOnTheirBonesWithTheOneMaterial) {
    Node* figure = Node::Create("figure");
    figure->SetLocalPosition({0, 0, 10});
    Node* hips = Node::Create("Hips", figure);
    hips->SetLocalPosition({0, 1, 0});
    Node* head = Node::Create("Head", hips);
    head->SetLocalPosition({0, 1, 0});
    Node* body = Node::Create("body", figure);
    auto* skin = body->AddComponent<engine::SkinnedMeshRenderer>();
    skin->material().SetName("skin");
    engine::SkinnedMeshRenderer::PartShape torso{.bone = "Hips", .shape = {.shape = "Quad"}};
    engine::SkinnedMeshRenderer::PartShape face{.bone = "Hips/Head", .shape = {.shape = "Quad"}, .position = {0, 0.5f, 0}};
    skin->SetPartShapes({torso, face});
    Step();
    RenderQueue q;
    q.Collect({&eng().scene()}, glm::mat4(1.0f));
    ASSERT_EQ(Names(q.opaque()), (std::vector<std::string>{"skin", "skin"}));
    std::vector<glm::vec3> places;
    // The fourth column of a model matrix is its translation, here the piece's world position.
    for (const auto& item : q.opaque()) places.emplace_back(item.model[3]);
    // Both pieces are 10 ahead, so their order is not relied on and the positions are searched
    // for. The torso is at the hips, (0, 1, 10); the face is at the head's height of 2 plus its
    // own offset of 0.5.
    EXPECT_NE(std::find(places.begin(), places.end(), glm::vec3(0, 1, 10)), places.end());
    EXPECT_NE(std::find(places.begin(), places.end(), glm::vec3(0, 2.5f, 10)), places.end());
    // A destroyed bone's piece is left out.
    engine::Engine::Instance().DestroyImmediate(head);
    q.Collect({&eng().scene()}, glm::mat4(1.0f));
    // The destruction is immediate, so no step is needed before collecting again; the torso on the
    // hips remains.
    EXPECT_EQ(q.opaque().size(), 1u);
}

TEST_F(RenderQueueTest, TheSkyIsNotAMeshButItsMaterialIsKept) {
    RenderQueue q;
    q.Collect({&eng().scene()}, glm::mat4(1.0f));
    EXPECT_EQ(q.sky(), nullptr);
    Node* sky = Piece("Sky", 10, 1.0f, false);
    Node* nested = Piece("Sky", 20, 1.0f, false);
    // Reparenting keeps the world position here: the nested piece stays at 20 and sorts before its
    // holder at 30. Keeping the local position would put it at 50, after the holder.
    nested->SetParent(Piece("holder", 30));
    q.Collect({&eng().scene()}, glm::mat4(1.0f));
    // The queue points at the renderer's own material, so the addresses must match.
    EXPECT_EQ(q.sky(), &sky->GetComponent<engine::MeshRenderer>()->material());
    // Only a top-level sky is the backdrop; one inside another node is an ordinary piece.
    EXPECT_EQ(Names(q.opaque()), (std::vector<std::string>{"Sky", "holder"}));
    EXPECT_EQ(q.opaque()[0].model, nested->localToWorldMatrix());
}

}  // namespace
