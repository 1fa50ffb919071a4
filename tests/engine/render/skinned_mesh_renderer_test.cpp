/*
 * Checks that a skinned renderer reads its pieces from JSON fields, binds them to bones by path
 * when a template is copied, and places them from those bones on each read. The fixture builds a
 * detached model whose body lies in a different branch from its bones, so paths must be resolved
 * from the model's root rather than from the body. Malformed fields fail while being read; a path
 * to a bone that does not exist fails only at Instantiate.
 */
#include "engine/render/skinned_mesh_renderer.h"

#include <string>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_error.h"
#include "engine/scene/fields.h"
#include "test_support.h"

namespace {

using engine::Node;
using engine::SkinnedMeshRenderer;

class SkinnedMeshRendererTest : public lumo::test::EngineTest {
protected:
    // Model > (group2 > body, Hips > Arm): the body's pieces ride on bones of a sibling branch.
    void SetUp() override {
        EngineTest::SetUp();
        model = Node::CreateDetached("Model");
        Node* group = Node::Create("group2", model.get());
        body = Node::Create("body", group);
        Node* hips = Node::Create("Hips", model.get());
        hips->SetLocalPosition({0, 1, 0});
        Node* arm = Node::Create("Arm", hips);
        arm->SetLocalPosition({0.5f, 0, 0});
        auto* r = body->AddComponent<SkinnedMeshRenderer>();
        nlohmann::json fields = {
            {"material", {{"name", "Skin"}, {"colors", {{"_Color", {1, 0, 0, 1}}}}}},
            {"parts",
             {{{"bone", "Hips"}, {"shape", "Box"}, {"width", 1}, {"height", 1}, {"depth", 1}},
              {{"bone", "Hips/Arm"}, {"shape", "Sphere"}, {"radius", 0.25}, {"position", {0, -1, 0}},
               {"scale", {2, 2, 2}}}}}};
        engine::JsonFieldReader reader(fields);
        r->Fields(reader);
    }
    // Owns the whole detached tree; body is a plain pointer into it and is valid only as long as
    // model is.
    std::unique_ptr<Node> model;
    Node* body = nullptr;
};

TEST_F(SkinnedMeshRendererTest, CopiesFindTheirBonesAndPiecesFollowThem) {
    Node* live = model->Instantiate();
    auto* r = live->Find("group2/body")->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->material().name(), "Skin");
    EXPECT_EQ(r->material().GetColor("_Color"), glm::vec4(1, 0, 0, 1));
    ASSERT_EQ(r->parts().size(), 2u);
    // The bone must be the copy's own node. One still bound to the template would not follow when
    // the copy's hips move below.
    EXPECT_EQ(r->parts()[0].bone.get(), live->Find("Hips"));
    EXPECT_EQ(r->parts()[1].bone.get(), live->Find("Hips/Arm"));

    glm::vec3 lo, hi;
    ASSERT_TRUE(r->WorldBounds(lo, hi));
    // The arm piece hangs 1 below the arm at (0.5, 1), scaled twice: its lowest point is y = -0.5.
    EXPECT_NEAR(lo.y, -0.5f, 1e-4f);
    // The same piece sets the right edge: the arm's x of 0.5 plus the radius 0.25 scaled by 2
    // gives 1.0.
    EXPECT_NEAR(hi.x, 1.0f, 1e-4f);

    live->Find("Hips")->SetLocalPosition({0, 3, 0});
    ASSERT_TRUE(r->WorldBounds(lo, hi));
    // Hips at 3 put the arm piece's centre at 3 - 1 = 2, and its scaled radius of 0.5 makes the
    // lowest point 1.5.
    EXPECT_NEAR(lo.y, 1.5f, 1e-4f) << "pieces are placed from their bones each time they are read";

    // A skin replaces the copy's material only.
    engine::Material skin("Nova_Body_Ember");
    skin.SetColor("_Color", {0.85f, 0.28f, 0.12f, 1});
    r->SetMaterial(skin);
    EXPECT_EQ(r->material().name(), "Nova_Body_Ember");
    EXPECT_EQ(body->GetComponent<SkinnedMeshRenderer>()->material().name(), "Skin");
}

TEST_F(SkinnedMeshRendererTest, BadPiecesAreErrorsNamingThem) {
    auto* r = body->GetComponent<SkinnedMeshRenderer>();
    auto shapes = r->partShapes();
    shapes[1].bone = "Hips/Tail";
    // Setting the shapes does not look the bones up, so the wrong path is accepted here and
    // reported by Instantiate.
    r->SetPartShapes(shapes);
    try {
        model->Instantiate();
        ADD_FAILURE() << "a missing bone was accepted";
    } catch (const engine::AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("Hips/Tail"), std::string::npos) << e.what();
    }

    // In order: a key that pieces do not have, a piece without a shape, a negative size, and parts
    // that are not a list.
    const nlohmann::json bad[] = {
        {{"parts", {{{"bone", "Hips"}, {"shape", "Box"}, {"colour", 1}}}}},
        {{"parts", {{{"bone", "Hips"}}}}},
        {{"parts", {{{"bone", "Hips"}, {"shape", "Box"}, {"width", -1}}}}},
        {{"parts", 3}},
    };
    for (const auto& fields : bad) {
        // A new renderer for each case, so nothing read from one set of fields can affect the
        // next.
        SkinnedMeshRenderer fresh;
        engine::JsonFieldReader reader(fields);
        EXPECT_THROW(fresh.Fields(reader), std::invalid_argument) << fields.dump();
    }
}

}  // namespace
